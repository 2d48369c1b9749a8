#pragma once
// Setting the desktop wallpaper: through the desktop portal where one runs (sandboxed and Wayland
// desktops included), else with the desktop's own tool, run directly with argument lists, never
// through a shell. Where neither applies, the caller tells the user where the picture was written.

#include <QDBusConnection>
#include <QString>

namespace gr {

// What the desktop portal made of a wallpaper request.
enum class TPortalAnswer {
    Applied,      // the portal set the wallpaper
    Declined,     // the user said no in the portal's own dialog: nothing else is to be tried
    Unavailable,  // no portal, no wallpaper part, an error or no answer in time: try the desktop's tools
};

// Asks the desktop portal (org.freedesktop.portal.Wallpaper on `bus`, the session bus by default) to
// show `file` as the background, without its preview dialog. `parentWindow` names the asking window
// as the portal expects it ("x11:<hex id>", or empty). Waits for the portal's answer up to
// `answerTimeoutMs`, letting paint events through meanwhile but no user input.
TPortalAnswer applyWallpaperThroughPortal(const QString& file, const QString& parentWindow,
                                          const QDBusConnection& bus = QDBusConnection::sessionBus(),
                                          int answerTimeoutMs = 60000);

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
