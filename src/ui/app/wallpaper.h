#pragma once
// Setting the desktop wallpaper. Each desktop has its own tool for it; they are run directly, with
// argument lists, never through a shell. Where no known tool applies, the caller tells the user where
// the picture was written.

#include <QString>

namespace gr {

enum class TDesktopKind { Gnome, Plasma, Xfce, Other };

// The desktop named by XDG_CURRENT_DESKTOP (a colon-separated list such as "ubuntu:GNOME").
TDesktopKind desktopFromXdgCurrentDesktop(const QString& value);
TDesktopKind currentDesktop();

// The wallpaper file: always the same one in the user's data folder, replaced on every use.
QString wallpaperFilePath();

// Shows `file` as the stretched wallpaper of `desktop`. False when the desktop is not one of those
// known or its tool is missing or fails.
bool applyWallpaper(const QString& file, TDesktopKind desktop);

}  // namespace gr
