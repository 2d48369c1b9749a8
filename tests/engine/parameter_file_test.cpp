/*
 * Pins down the drawing parameters and the text file that stores the styles' names and presets.
 * The first tests fix the default presets, the slider ranges and the clamping that happens when a
 * preset is applied to a set of parameters. The rest follow the file's path: names and presets are
 * formatted into Windows-1252 text, parsed back into blocks with an optional error, then applied
 * over arrays that already hold values. Parsing keeps what it read before a fault, so the tests
 * check both the error and the partial result. The last ones cover the code page conversion, files
 * on disk, the extension of saved names and the limit on how much is read.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/parameters/drawing_parameters.h"
#include "engine/parameters/parameter_file.h"
#include "support/temp_folder.h"

namespace gr {
namespace {

// The trailing space in the first name is deliberate test data: the writer has to keep it, so a
// trim anywhere on the way would show. The sixth name is there to prove that it is not written.
const std::array<std::string, kStyleCount> kEnglishNames = {
    "Pencil sketch ",
    "Pen & Ink sketch",
    "Painting 1 (recursive filter)",
    "Painting 2 (bilateral filter)",
    "Painting 3 (median + bilateral filter)",
    "Frame and texture only",
};
// The accented letters take two bytes each in UTF-8 but one in the file, so these names exercise
// the conversion in both directions.
const std::array<std::string, kStyleCount> kFrenchNames = {
    "Dessin au crayon",
    "Dessin à l'encre",
    "Peinture 1 (filtre récursif)",
    "Peinture 2 (filtre bilatéral)",
    "Peinture 3 (filtre median + bilatéral)",
    "Cadre et texture seulement",
};

// Splits strictly on CR LF. A tail without it is reported as a failure and dropped, but the caller
// goes on, so callers also assert the number of lines before indexing.
std::vector<std::string> splitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "every line, the last included, ends in CR LF";
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Puts the terminator after every line, the last one too, so an empty string as the last element
// gives a real blank line at the end of the text.
std::string joinLines(const std::vector<std::string>& lines, const std::string& end) {
    std::string text;
    for (const std::string& line : lines)
        text += line + end;
    return text;
}

TEST(DrawingParameters, DefaultPresetsRangesAndStrengths) {
    const StylePresets presets = defaultStylePresets();
    // The four numbers stand in the order TrackBar1, TrackBar2, TrackBar5, TrackBar3, not in
    // numeric order. The file's value lines follow the same order.
    EXPECT_EQ(presets[dsPencilSketch], (TStylePreset{35, 227, 100, 135}));
    EXPECT_EQ(presets[dsPenAndInk], (TStylePreset{30, 110, 90, 140}));
    EXPECT_EQ(presets[dsPainting1], (TStylePreset{40, 230, 20, 170}));
    EXPECT_EQ(presets[dsPainting2], (TStylePreset{50, 255, 30, 127}));
    EXPECT_EQ(presets[dsPainting3], (TStylePreset{50, 5, 30, 127}));
    EXPECT_EQ(presets[dsFrameAndTextureOnly], (TStylePreset{0, 0, 0, 0}));

    struct RangeCase {
        int style;
        SliderRow row;
        int minimum, maximum, tick;
    };
    // TrackBar2 of dsPainting3 is the one row here with its own range, 1 to 10 in ticks of 1. The
    // same row under dsPencilSketch and dsNone shows that the exception hangs on the style, and
    // the other dsPainting3 rows that it hangs on the row.
    for (const RangeCase& c : {RangeCase{dsPencilSketch, SliderRow::TrackBar1, 0, 255, 5},
                               RangeCase{dsPencilSketch, SliderRow::TrackBar2, 0, 255, 5},
                               RangeCase{dsPencilSketch, SliderRow::TrackBar5, 0, 100, 5},
                               RangeCase{dsPencilSketch, SliderRow::TrackBar3, 0, 255, 5},
                               RangeCase{dsPainting3, SliderRow::TrackBar2, 1, 10, 1},
                               RangeCase{dsPainting3, SliderRow::TrackBar1, 0, 255, 5},
                               RangeCase{dsPainting3, SliderRow::TrackBar5, 0, 100, 5},
                               RangeCase{dsNone, SliderRow::TrackBar2, 0, 255, 5}}) {
        const SliderRange range = sliderRange(c.style, c.row);
        EXPECT_EQ(range.minimum, c.minimum) << c.style;
        EXPECT_EQ(range.maximum, c.maximum) << c.style;
        EXPECT_EQ(range.tick, c.tick) << c.style;
    }

    // Strength by list index; anything but light or normal is strong (also an unselected list, -1).
    for (int index : {0, 1, 2, 3, -1, 99}) {
        // Index 1 gives 128 and, for ink, 256; index 99 falls through to 256 and 512.
        const int expected = index == 0 ? 64 : index == 1 ? 128 : 256;
        EXPECT_EQ(textureStrengthValue(index), expected) << index;
        EXPECT_EQ(inkTextureStrengthValue(index), 2 * expected) << index;
    }
}

TEST(DrawingParameters, DefaultParametersAndPresetsClampToTheStylesRanges) {
    const TDrawingParameters pencil = defaultParameters();
    EXPECT_EQ(pencil.Style, dsPencilSketch);
    EXPECT_EQ((TStylePreset{pencil.TrackBar1, pencil.TrackBar2, pencil.TrackBar5, pencil.TrackBar3}),
              defaultStylePresets()[dsPencilSketch]);
    EXPECT_TRUE(pencil.SoftenEdges);
    EXPECT_TRUE(pencil.FrameOn);
    EXPECT_TRUE(pencil.AddTexture);
    EXPECT_FALSE(pencil.AddText);
    EXPECT_EQ(pencil.TextureNumber, 0);
    EXPECT_EQ(pencil.TextureStrength, tsNormal);
    EXPECT_EQ(pencil.FrameFillColour, rgbColour(252, 252, 242));
    EXPECT_EQ(pencil.FrameLineColour, rgbColour(0, 0, 0));

    const TDrawingParameters ink = defaultParameters(dsPenAndInk);
    EXPECT_EQ(ink.TrackBar1, 30);
    EXPECT_EQ(ink.TrackBar3, 140);

    // A loaded 300 is kept in the preset; the slider shows 255.
    TDrawingParameters p = defaultParameters(dsPencilSketch);
    // Each value is clamped to the range of its own row: -4 rises to 0, and 101 drops to 100
    // because TrackBar5 ends there, while 255 is already the upper limit and stays.
    applyPreset(p, TStylePreset{300, -4, 101, 255});
    EXPECT_EQ(p.TrackBar1, 255);
    EXPECT_EQ(p.TrackBar2, 0);
    EXPECT_EQ(p.TrackBar5, 100);
    EXPECT_EQ(p.TrackBar3, 255);

    // Painting 3's brush size row holds 1..10 only.
    TDrawingParameters painting3 = defaultParameters(dsPainting3);
    EXPECT_EQ(painting3.TrackBar2, 5);
    // 227 would be an ordinary TrackBar2 value for the pencil style, but here it is cut to 10. The
    // 0 below is raised to 1, as this row does not start at zero.
    applyPreset(painting3, TStylePreset{50, 227, 30, 127});
    EXPECT_EQ(painting3.TrackBar2, 10);
    applyPreset(painting3, TStylePreset{50, 0, 30, 127});
    EXPECT_EQ(painting3.TrackBar2, 1);
}

TEST(ParameterFile, WritesFiveBlocksInWindows1252WithCrLf) {
    const std::string english = formatParameterFile(kEnglishNames, defaultStylePresets());
    const std::vector<std::string> lines = splitCrLf(english);
    // Five blocks of five lines: a name followed by four values.
    ASSERT_EQ(lines.size(), 25u);
    // Seven lines reach into the second block, which shows that the next name follows the fourth
    // value directly, with no separator line.
    const std::vector<std::string> firstBlock = {"Pencil sketch ",   "35", "227", "100", "135",
                                                 "Pen & Ink sketch", "30"};
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7), firstBlock);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(lines[static_cast<std::size_t>(5 * k)], kEnglishNames[static_cast<std::size_t>(k)]);
    EXPECT_EQ(english.find("Frame and texture only"), std::string::npos);

    // The French accents take one byte each in the file.
    const std::string french = formatParameterFile(kFrenchNames, defaultStylePresets());
    const std::vector<std::string> frenchLines = splitCrLf(french);
    ASSERT_EQ(frenchLines.size(), 25u);
    EXPECT_EQ(frenchLines[5], "Dessin \xE0 l'encre");
    // The literal is split because a hexadecimal escape takes in every hex digit that follows:
    // unsplit, the c of "cursif" would become part of the escape.
    EXPECT_EQ(frenchLines[10],
              "Peinture 1 (filtre r\xE9"
              "cursif)");

    // Characters the code page has outside Latin-1 are encoded, the others become '?'.
    std::array<std::string, kStyleCount> odd = kEnglishNames;
    odd[0] = "Crayon \u270F 5 \u20AC \u0152uvre";
    // 0xFF cannot occur in UTF-8, and 0xC3 opens a two-byte sequence that the string ends before
    // completing. Each of them becomes a single question mark.
    odd[1] = std::string("bad \xFF utf8 \xC3");
    const std::vector<std::string> oddLines = splitCrLf(formatParameterFile(odd, defaultStylePresets()));
    ASSERT_EQ(oddLines.size(), 25u);
    EXPECT_EQ(oddLines[0], "Crayon ? 5 \x80 \x8Cuvre");
    EXPECT_EQ(oddLines[5], "bad ? utf8 ?");
}

TEST(ParameterFile, RoundTripsNamesAndPresetsWithCrLfOrLf) {
    StylePresets presets = defaultStylePresets();
    // -7 and 300 lie outside the slider ranges and 2147483647 is the largest 32-bit signed value.
    // All must come back unchanged, since clamping belongs to applyPreset and not to the file.
    presets[dsPainting1] = {-7, 300, 0, 2147483647};
    const std::string text = formatParameterFile(kFrenchNames, presets);

    std::string lfOnly;
    for (char c : text) {
        if (c != '\r') lfOnly.push_back(c);
    }
    // Cuts the final CR LF, so the last value is ended by the end of the file alone.
    std::string noFinalLineEnd = text.substr(0, text.size() - 2);
    for (const std::string& bytes : {text, lfOnly, noFinalLineEnd}) {
        const ParameterFileContents contents = parseParameterFile(bytes, "Params.grh");
        // The message is streamed only when the expectation fails, that is, when an error exists,
        // so the dereference is not reached on success.
        EXPECT_FALSE(contents.error) << *contents.error;
        ASSERT_EQ(contents.blocks.size(), 5u);

        std::array<std::string, kStyleCount> names = kEnglishNames;
        StylePresets loaded = defaultStylePresets();
        // Values unlike the default zeros, so that resetting this preset would be noticed as well
        // as overwriting it.
        loaded[dsFrameAndTextureOnly] = {1, 2, 3, 4};
        EXPECT_EQ(applyParameterFile(contents, names, loaded), 5);
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(names[static_cast<std::size_t>(k)], kFrenchNames[static_cast<std::size_t>(k)]);
            EXPECT_EQ(loaded[static_cast<std::size_t>(k)], presets[static_cast<std::size_t>(k)]);
        }
        // The sixth entry and preset were not in the file and keep what they had.
        EXPECT_EQ(names[5], "Frame and texture only");
        EXPECT_EQ(loaded[dsFrameAndTextureOnly], (TStylePreset{1, 2, 3, 4}));
    }
}

TEST(ParameterFile, StopsAtTheFirstFaultKeepingWhatWasRead) {
    // Two whole blocks precede each fault, so the faulty block is the third.
    const std::vector<std::string> good = {"A", "1", "2", "3", "4", "B", "5", "6", "7", "8"};
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        const char* text;  // the text the error must name
        // Counts the block in which the fault lies, even if it got no value at all.
        std::size_t blocks;
        int lastValuesRead;
    };
    // Values that parse are 9, 10 and 11 in that order, because the expected preset further down
    // is built from those numbers. A new case has to keep to them. The NUL case gives its length
    // explicitly, as a string built from the bare literal would end at the NUL.
    std::vector<Case> cases = {
        {"a word for a value", {"C", "9", "x1"}, "\"x1\"", 3, 1},
        {"an empty value line", {"C", "", "1", "2", "3"}, "\"\"", 3, 0},
        {"digits then letters", {"C", "9", "10", "12abc"}, "\"12abc\"", 3, 2},
        {"a number beyond 32 bits", {"C", "9", "10", "11", "99999999999"}, "\"99999999999\"", 3, 3},
        {"a hexadecimal number", {"C", "$1F"}, "\"$1F\"", 3, 0},
        {"a fraction", {"C", "1.5"}, "\"1.5\"", 3, 0},
        // The message travels as a C string, which a NUL would end.
        {"a NUL byte in a value",
         {"C", std::string("3\0x", 3)},
         "\"3\\x00x\" is not a valid integer value (line ",
         3,
         0},
        {"the file ending after a name", {"C"}, "\"\"", 3, 0},
        {"the file ending after two values", {"C", "9", "10"}, "\"\"", 3, 2},
        // A blank line after the last block starts a block of its own, which then lacks its values.
        {"a blank line after the last block", {""}, "\"\"", 3, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = good;
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        const ParameterFileContents contents = parseParameterFile(joinLines(lines, "\r\n"), "my.grh");
        ASSERT_TRUE(contents.error) << c.what;
        EXPECT_NE(contents.error->find(c.text), std::string::npos) << c.what << ": " << *contents.error;
        EXPECT_EQ(contents.error->find('\0'), std::string::npos) << c.what;
        EXPECT_NE(contents.error->find("my.grh"), std::string::npos) << c.what;
        // Has to be an ASSERT: back() on an empty list would be undefined.
        ASSERT_EQ(contents.blocks.size(), c.blocks) << c.what;
        EXPECT_EQ(contents.blocks.back().valuesRead, c.lastValuesRead) << c.what;

        // Applied: the whole blocks, the failing block's name and the values it got before the fault.
        std::array<std::string, kStyleCount> names = kEnglishNames;
        StylePresets presets = defaultStylePresets();
        // The partly read block counts as applied, hence 3 and not 2.
        EXPECT_EQ(applyParameterFile(contents, names, presets), 3) << c.what;
        EXPECT_EQ(names[0], "A");
        EXPECT_EQ(names[1], "B");
        EXPECT_EQ(names[2], c.lines[0]) << c.what;
        EXPECT_EQ(names[3], kEnglishNames[3]);
        EXPECT_EQ(presets[0], (TStylePreset{1, 2, 3, 4}));
        EXPECT_EQ(presets[1], (TStylePreset{5, 6, 7, 8}));
        const TStylePreset before = defaultStylePresets()[dsPainting1];
        // Values read replace the old ones and the rest stay. With two values read, the third
        // preset becomes 9, 10, 20, 170: the last two are the defaults of dsPainting1. TrackBar3
        // is always the default, since every case fails at the fourth value or earlier.
        const std::array<int, 4> expected = {c.lastValuesRead > 0 ? 9 : before.TrackBar1,
                                             c.lastValuesRead > 1 ? 10 : before.TrackBar2,
                                             c.lastValuesRead > 2 ? 11 : before.TrackBar5, before.TrackBar3};
        EXPECT_EQ(presets[2], (TStylePreset{expected[0], expected[1], expected[2], expected[3]})) << c.what;
        EXPECT_EQ(presets[3], defaultStylePresets()[3]);
    }
}

TEST(ParameterFile, AcceptsSignsAndBlanksAroundNumbers) {
    // Covers a minus, a plus, a leading blank, and leading zeros with a trailing blank; 008 is
    // read as decimal 8, where an octal reading would reject it.
    const ParameterFileContents contents = parseParameterFile("N\n-5\n+6\n 7\n008 \n", "p.grh");
    EXPECT_FALSE(contents.error);
    ASSERT_EQ(contents.blocks.size(), 1u);
    EXPECT_EQ(contents.blocks[0].preset, (TStylePreset{-5, 6, 7, 8}));
    // At most one sign is accepted, and a sign needs at least one digit after it.
    EXPECT_TRUE(parseParameterFile("N\n+-5\n1\n1\n1\n", "p.grh").error);
    EXPECT_TRUE(parseParameterFile("N\n-\n1\n1\n1\n", "p.grh").error);
}

TEST(ParameterFile, MoreThanSixBlocksAppliesTheFirstSixThenFails) {
    std::vector<std::string> lines;
    for (int k = 0; k < 8; ++k) {
        lines.push_back("Style " + std::to_string(k));
        // Block k holds 10k to 10k + 3, so a value found in the wrong block or position is
        // recognisable: the sixth block is 50 to 53.
        for (int v = 0; v < 4; ++v)
            lines.push_back(std::to_string(10 * k + v));
    }
    const ParameterFileContents contents = parseParameterFile(joinLines(lines, "\n"), "many.grh");
    ASSERT_TRUE(contents.error);
    EXPECT_NE(contents.error->find("line 31"), std::string::npos) << *contents.error;
    ASSERT_EQ(contents.blocks.size(), 6u);
    std::array<std::string, kStyleCount> names = kEnglishNames;
    StylePresets presets = defaultStylePresets();
    EXPECT_EQ(applyParameterFile(contents, names, presets), 6);
    EXPECT_EQ(names[5], "Style 5");
    EXPECT_EQ(presets[5], (TStylePreset{50, 51, 52, 53}));

    // Exactly six blocks are fine.
    lines.resize(30);
    const ParameterFileContents six = parseParameterFile(joinLines(lines, "\r\n"), "six.grh");
    EXPECT_FALSE(six.error);
    EXPECT_EQ(six.blocks.size(), 6u);
}

// No bytes at all means no block and no error, unlike a single blank line, which would open a
// block with an empty name and then fail for want of values.
TEST(ParameterFile, EmptyFileChangesNothing) {
    const ParameterFileContents contents = parseParameterFile("", "empty.grh");
    EXPECT_FALSE(contents.error);
    EXPECT_TRUE(contents.blocks.empty());
    std::array<std::string, kStyleCount> names = kEnglishNames;
    StylePresets presets = defaultStylePresets();
    EXPECT_EQ(applyParameterFile(contents, names, presets), 0);
    EXPECT_EQ(names, kEnglishNames);
    EXPECT_EQ(presets, defaultStylePresets());
}

TEST(ParameterFile, WindowsCodePageConversions) {
    // Every byte decodes, and every character the code page holds comes back to its byte.
    for (int b = 0; b < 256; ++b) {
        // Built from a count and a character, so byte 0 gives a string of length one instead of an
        // empty one.
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(utf8ToWindows1252(windows1252ToUtf8(byte)), byte) << b;
    }
    // Bytes 0x80 to 0x9F are where the code page differs from Latin-1, so they need a table; 0xE9
    // is the same in both.
    EXPECT_EQ(windows1252ToUtf8("\x80\x8A\x93\x94\x9F\xE9"), "\u20AC\u0160\u201C\u201D\u0178\u00E9");
    // Malformed UTF-8: overlong forms, surrogates, stray continuation bytes.
    EXPECT_EQ(utf8ToWindows1252("\xC0\xAF|\xED\xA0\x80|\x80|\xF0\x9F\x98\x80"), "??|???|?|?");
}

TEST(ParameterFile, WritesAndReadsFilesOnDisk) {
    const test::TempFolder temp("gr-param");
    const std::filesystem::path& folder = temp.path();
    const std::string path = (folder / "Params.grh").string();

    StylePresets presets = defaultStylePresets();
    // Differs from the default 110, so writing the defaults instead of the given presets would
    // fail the comparison.
    presets[dsPenAndInk].TrackBar2 = 42;
    writeParameterFile(path, kEnglishNames, presets);
    // Binary mode, because text mode may turn CR LF into LF on some platforms and spoil the byte
    // comparison.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, formatParameterFile(kEnglishNames, presets));

    // Replaced without asking.
    writeParameterFile(path, kFrenchNames, defaultStylePresets());
    const ParameterFileContents contents = readParameterFile(path);
    EXPECT_FALSE(contents.error);
    ASSERT_EQ(contents.blocks.size(), 5u);
    EXPECT_EQ(contents.blocks[1].name, kFrenchNames[1]);
    // The preset is back at the default, with no trace of the 42 from the first write.
    EXPECT_EQ(contents.blocks[1].preset, defaultStylePresets()[dsPenAndInk]);

    // Reading reports a missing file through the error field, whereas writing throws. Callers have
    // to handle the two differently.
    const ParameterFileContents missing = readParameterFile((folder / "none.grh").string());
    ASSERT_TRUE(missing.error);
    EXPECT_NE(missing.error->find("none.grh"), std::string::npos);
    EXPECT_TRUE(missing.blocks.empty());

    // The parent folders do not exist, and the writer is expected to fail rather than create them.
    EXPECT_THROW(writeParameterFile((folder / "no" / "such" / "p.grh").string(), kEnglishNames, presets),
                 ParameterFileError);
}

TEST(ParameterFile, SavedNamesEndInGrh) {
    struct Case {
        const char* chosen;
        const char* saved;
    };
    // The extension is added unless the name ends in exactly ".grh", case included. "Params.GRH"
    // therefore gets a second one, "grh" lacks the dot, and a ".grh" in the middle does not count.
    // A bare ".grh" is left alone, and an empty name becomes one.
    for (const Case& c :
         {Case{"Params", "Params.grh"}, Case{"Params.grh", "Params.grh"},
          Case{"Params.GRH", "Params.GRH.grh"}, Case{"a.txt", "a.txt.grh"}, Case{"grh", "grh.grh"},
          Case{".grh", ".grh"}, Case{"", ".grh"}, Case{"/tmp/x.grh.bak", "/tmp/x.grh.bak.grh"}}) {
        EXPECT_EQ(withParameterFileExtension(c.chosen), c.saved) << c.chosen;
    }
}

// A parameter file is a few hundred bytes: a device or a large file given by mistake is refused once
// 64 KiB are read, with its name, and nothing of it is applied.
TEST(ParameterFile, ReadingStopsAt64KiB) {
    // This device delivers zero bytes without end, so a reader that waited for the end of the file
    // before checking the size would not return. The test needs a system that has the device.
    const ParameterFileContents endless = readParameterFile("/dev/zero");
    ASSERT_TRUE(endless.error);
    EXPECT_NE(endless.error->find("/dev/zero: the file is larger than 64 KiB"), std::string::npos)
        << *endless.error;
    EXPECT_TRUE(endless.blocks.empty());
}

}  // namespace
}  // namespace gr
