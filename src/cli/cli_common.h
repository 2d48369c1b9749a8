#pragma once
// What the commands of graphitorium-cli share: exit statuses, the usage error, argument parsing.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/parameters/drawing_parameters.h"
#include "engine/parameters/settings_table.h"

namespace gr::cli {

inline constexpr char kProgramName[] = "graphitorium-cli";

enum ExitStatus : int {
    kExitSuccess = 0,
    kExitFailure = 1,  // a file could not be read or written, or the work itself failed
    kExitUsage = 2,    // the command line is wrong; nothing was read or written
};

// Thrown for anything wrong with the command line; main prints it with a pointer to --help and
// exits with kExitUsage. Commands check all their arguments before touching any file.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

using Arguments = std::vector<std::string>;

// A whole decimal number (optional sign, digits only) within [minimum, maximum]. Anything else is a
// UsageError whose message starts with what, e.g. "lighten:x: amount".
int parseInteger(std::string_view text, int minimum, int maximum, const std::string& what);

// A setting's value as the user gives it, within its range (engine/parameters/settings_table.h);
// shownFrom is what the user calls the range's first value (the textures count from 1).
int parseSetting(std::string_view text, const SettingRange& setting, int shownFrom = -1);

// The value of --max-pixels: a whole number of pixels within 1..kLargestMaxPicturePixels.
std::int64_t parseMaxPixels(std::string_view text);
// The help line of --max-pixels, shared by the commands that take it.
inline constexpr char kMaxPixelsHint[] = " (--max-pixels raises it)";

// The options of the whole program, --threads N and --max-pixels N (or --threads=N), -q and -v: taken
// before the command name and anywhere among a command's options. When arguments[i] is one of them it
// is applied, i moves onto its value (the last argument it used) and the result is true.
bool takeGlobalOption(const Arguments& arguments, std::size_t& i);
// Whether --threads was given: otherwise the engine's threads are the program's to share out.
bool engineThreadsGiven();

// How much the program says: -q only the errors, -v a line for every file as well.
enum class Verbosity { Quiet, Normal, Verbose };
Verbosity verbosity();
// The engine threads --threads may ask for.
inline constexpr int kMaxThreads = 256;

// The styles by the names --style and the list of styles use.
struct StyleName {
    const char* name;
    int style;
};
inline constexpr StyleName kStyleNames[] = {
    {"pencil", dsPencilSketch}, {"ink", dsPenAndInk},       {"painting1", dsPainting1},
    {"painting2", dsPainting2}, {"painting3", dsPainting3}, {"texture-only", dsFrameAndTextureOnly},
};
// The name of a style, "" for none.
std::string styleOptionName(int style);

// "FILE: what is wrong", the form of every message about a file; a message that starts with the
// file's name already is kept as it is.
std::string aboutFile(const std::string& file, const std::string& what);

// Splits at every separator; "a::b" gives "a", "", "b".
std::vector<std::string> splitFields(std::string_view text, char separator);

bool isHelpOption(std::string_view argument);

// The file a path names, through links: two paths name one file (a hard or symbolic link, "./", a
// folder's ".." back) exactly when their identities are equal. None when nothing is there.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> fileIdentity(const std::string& path);

// Text from outside (file names, parameter-file values, the bytes of a file given by mistake) made
// safe for a terminal: control characters (C0, DEL and the C1 range in UTF-8) become \n, \t, \r or
// \xHH, so that no escape sequence reaches the terminal and a name split over lines reads as one.
std::string printable(std::string_view text);

// "graphitorium-cli: message" on standard error, the message made printable.
void printError(const std::string& message);

}  // namespace gr::cli
