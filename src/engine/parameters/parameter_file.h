#pragma once
// Parameter files (".grh"): the slider presets of the styles and the style list's names, as text in
// Windows-1252 with CR LF line ends. One five-line block per style: the name as the list showed it,
// then TrackBar1, TrackBar2, TrackBar5, TrackBar3 as decimal integers.
//
// Reading never throws for bad content: it hands back everything it got before the fault plus a
// message, because a half-read file stays applied as far as it got (the GUI and the command-line tool
// apply the partial result, then show the message).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/failure.h"
#include "engine/parameters/drawing_parameters.h"

namespace gr {

// A parameter file that cannot be written: the failure of the write, naming the file.
class ParameterFileError : public FailureError {
  public:
    using FailureError::FailureError;
};

// Blocks a file may hold (one per style); a program-written file holds the first kWrittenBlocks.
inline constexpr int kParameterFileMaxBlocks = kStyleCount;
inline constexpr int kParameterFileWrittenBlocks = 5;
inline constexpr const char* kParameterFileExtension = ".grh";
inline constexpr const char* kParameterFileDefaultName = "Params.grh";
// A file holds a few hundred bytes; reading stops with an error beyond this (a device, a picture
// chosen by mistake).
inline constexpr std::uint64_t kParameterFileMaxBytes = 64 * 1024;

// One block as far as it was read. Values are stored one by one in the order TrackBar1, TrackBar2,
// TrackBar5, TrackBar3, so a block that fails on its third line still carries its first two.
struct ParameterFileBlock {
    std::string name;     // UTF-8, trailing blanks kept
    TStylePreset preset;  // fields past valuesRead are zero and not to be applied
    int valuesRead = 0;   // 0..4; 4 for a complete block

    bool complete() const { return valuesRead == 4; }
};

struct ParameterFileContents {
    // Block k describes style k. At most six; the last one may be incomplete when error is set.
    std::vector<ParameterFileBlock> blocks;
    // Set when reading stopped early (a value that is not an integer, a file that ends inside a block,
    // a seventh block, a file that cannot be read); names the text and the line. The failure as data,
    // and in the command line's words (describe).
    std::optional<Failure> failure;
    std::optional<std::string> error;
};

// Parses the bytes of a parameter file. Line ends CR LF or LF alone. nameForErrors goes into messages.
ParameterFileContents parseParameterFile(std::string_view bytes, const std::string& nameForErrors);
// Reads and parses a file; a file that cannot be opened, or is larger than kParameterFileMaxBytes,
// gives no blocks and an error naming the file.
ParameterFileContents readParameterFile(const std::string& path);

// Applies what was read: entry k of styleNames takes block k's name, and preset k the values the
// block got. styleNames must hold kStyleCount entries. Returns how many list entries were replaced.
int applyParameterFile(const ParameterFileContents& contents, std::span<std::string> styleNames,
                       StylePresets& presets);

// The text of a file holding styles 0..4: styleNames[k] (UTF-8; characters Windows-1252 lacks become
// '?') and the presets, CR LF after every line. styleNames must hold at least five entries.
std::string formatParameterFile(std::span<const std::string> styleNames, const StylePresets& presets);
// Creates or replaces the file without asking, atomically (a failed or interrupted save leaves the old
// file whole). Throws ParameterFileError naming the file on failure.
void writeParameterFile(const std::string& path, std::span<const std::string> styleNames,
                        const StylePresets& presets);

// The name a save uses: the chosen name, with ".grh" appended unless it already ends exactly
// (case-sensitively) in ".grh". "a.GRH" becomes "a.GRH.grh".
std::string withParameterFileExtension(const std::string& chosenName);

// Windows-1252 <-> UTF-8. The five bytes the code page leaves undefined map to the C1 controls of
// the same number, so every byte reads as a character and is written back as the same byte. Encoding
// writes '?' for each character the code page lacks and for each malformed UTF-8 byte.
std::string windows1252ToUtf8(std::string_view bytes);
std::string utf8ToWindows1252(std::string_view text);

}  // namespace gr
