// graphitorium-cli draw and resources export, run as a separate program. Drawings written as BMP are
// compared bit for bit with the engine's drawPhoto called here with the settings the options stand for.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/codecs/photo_metadata.h"
#include "engine/codecs/picture_file.h"
#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/geometry/area_average.h"
#include "engine/parameters/parameter_file.h"
#include "engine/parameters/slider_captions.h"
#include "engine/pipelines/drawing.h"
#include "engine/pipelines/source_commands.h"
#include "engine/resources/builtin_resources.h"
#include "engine/styles/drawing_resources.h"
#include "support/cli_test.h"
#include "support/exif_test_files.h"
#include "support/heif_jxl_test_files.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

namespace fs = std::filesystem;
using test::fileText;
using Bytes = std::vector<unsigned char>;

// photo() makes an input file and expected() the picture the tool should produce from it. Both
// sides use the same engine, so these comparisons check how options are passed on, not whether a
// drawing looks right.
class CliDraw : public test::CliTest {
  protected:
    // A small photo of our own, written losslessly.
    std::string photo(const std::string& name, int width = 64, int height = 48,
                      std::uint32_t seed = 1) const {
        return writePicture(name, test::photoLikePicture(width, height, seed));
    }

    // Draws with the built-in resources and a fresh job. The settings must spell out whatever the
    // tool's options change from a default-constructed DrawingSettings.
    static Bitmap expected(const Bitmap& photo, const DrawingSettings& settings) {
        JobContext job;
        return drawPhoto(photo, settings, DrawingResources::builtin(), job).picture;
    }
};

// A picture as BMP bytes whatever the name says: the tool reads by content.
void writeBmp(const std::string& path, const Bitmap& picture) {
    const Bytes bytes = encodeBmp(picture);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a test starts the tool on it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string samplePhoto() {
    return std::string(GR_SOURCE_DIR) + "/resources/engine/sample.jpg";
}

TEST_F(CliDraw, EveryStyleEndToEndOnTheSamplePhoto) {
    // The tool gets the JPEG file and the reference gets these decoded pixels, so the comparison
    // also needs both to decode the photo alike.
    const Bitmap sample = readPictureFile(samplePhoto());
    struct Case {
        const char* style;
        int value;
    };
    // Pairs each --style name with the constant it must select.
    for (Case c : {Case{"pencil", dsPencilSketch}, Case{"ink", dsPenAndInk}, Case{"painting1", dsPainting1},
                   Case{"painting2", dsPainting2}, Case{"painting3", dsPainting3},
                   Case{"texture-only", dsFrameAndTextureOnly}}) {
        // BMP keeps the pixels exactly; a JPEG drawing would differ from the expected one by its
        // compression alone.
        const std::string out = file(std::string(c.style) + ".bmp");
        const Result r = run({"draw", samplePhoto(), "-o", out, "--style", c.style});
        ASSERT_EQ(r.status, 0) << c.style << ": " << r.err;
        DrawingSettings settings;  // the start-up state: preset, soften, texture 1 normal, realistic frame 1
        // Only the parameters depend on the style; the frame's style, number and margin keep their
        // defaults in all six cases.
        settings.parameters = defaultParameters(c.value);
        EXPECT_EQ(test::firstDifference(expected(sample, settings), readPictureFile(out)), "") << c.style;
    }
}

// Each case pairs command-line options with a function that makes the same change to a
// DrawingSettings. An option the tool ignored or misread shows up as a pixel difference, as long
// as it affects the drawing.
TEST_F(CliDraw, OptionsReachTheDrawing) {
    const std::string input = photo("photo.bmp", 70, 50);
    // Read back from the file, so the reference drawing starts from exactly the pixels the tool
    // will read.
    const Bitmap source = readPictureFile(input);
    // A parameter file whose painting-3 block asks for a brush of 9.
    StylePresets presets = defaultStylePresets();
    // 9 differs from the built-in preset of 5, so a tool that ignored --params would draw
    // something else.
    presets[dsPainting3].TrackBar2 = 9;
    // One name for each style; their text plays no part in the drawings compared here.
    std::vector<std::string> names(kStyleCount, "x");
    writeParameterFile(file("mine.grh"), names, presets);
    // A frame picture with a coloured border, 40 pixels wide at the sides and 30 at the top and
    // bottom, around a white opening of 220 x 140.
    Bitmap ownFrame(300, 200);
    ownFrame.fill(30, 80, 120);
    // A row holds three bytes a pixel, hence 3 * x; three equal bytes of 255 are white in either
    // channel order.
    for (int y = 30; y < 170; ++y)
        for (int x = 40; x < 260; ++x)
            std::fill_n(ownFrame.row(y) + 3 * x, 3, std::uint8_t{255});
    writePictureFile(ownFrame, file("frame.bmp"));

    struct Case {
        std::vector<std::string> options;
        std::function<void(DrawingSettings&)> expect;
    };
    const std::vector<Case> cases = {
        {{"--style", "painting3", "--params", file("mine.grh")},
         [](DrawingSettings& s) {
             // The preset comes first, because it replaces the whole parameter block and would
             // undo a slider set before it.
             s.parameters = defaultParameters(dsPainting3);
             s.parameters.TrackBar2 = 9;
         }},
        {{"--style", "painting3", "--sliders", "45,99,-5,300", "--frame", "lined", "--margin", "41",
          "--fill-colour", "102030", "--line-colour", "#A0B0C0"},
         [](DrawingSettings& s) {
             s.parameters = defaultParameters(dsPainting3);
             // --sliders lists TrackBar1, TrackBar2, TrackBar5 and TrackBar3, in that order: 45
             // stays, 99 becomes 10, -5 becomes 0 and 300 becomes 255.
             s.parameters.TrackBar1 = 45;
             s.parameters.TrackBar2 = 10;  // clamped to 1..10
             s.parameters.TrackBar5 = 0;
             s.parameters.TrackBar3 = 255;
             // Both spellings of a colour are covered: 102030 without a "#" and #A0B0C0 with one.
             s.parameters.FrameFillColour = rgbColour(0x10, 0x20, 0x30);
             s.parameters.FrameLineColour = rgbColour(0xA0, 0xB0, 0xC0);
             s.frameStyle = fsLined;
             s.margin = 41;
         }},
        {{"--style", "ink", "--no-soften-edges", "--texture", "7", "--texture-strength", "strong", "--frame",
          "realistic", "--frame-number", "4", "--margin", "0"},
         [](DrawingSettings& s) {
             s.parameters = defaultParameters(dsPenAndInk);
             s.parameters.SoftenEdges = false;
             // --texture counts from 1 and this field from 0, so 7 is stored as 6; --frame-number
             // 4 is stored as 4.
             s.parameters.TextureNumber = 6;
             s.parameters.TextureStrength = tsStrong;
             s.frameNumber = 4;
             s.margin = 0;
         }},
        {{"--no-texture", "--threads", "1", "--frame", "none", "--texture-strength=light"},
         [](DrawingSettings& s) {
             // --threads 1 has no counterpart here, because the number of threads must not change
             // the drawing. The strength is given as one argument with "=", the other form a value
             // can take.
             s.parameters.AddTexture = false;
             s.parameters.FrameOn = false;
             s.parameters.TextureStrength = tsLight;
         }},
        {{"--style", "texture-only", "--frame-picture", file("frame.bmp"), "--margin", "12"},
         [&](DrawingSettings& s) {
             s.parameters = defaultParameters(dsFrameAndTextureOnly);
             // Only the address is stored, so ownFrame must outlive the drawing. The tool gets the
             // same picture as a BMP file, which loses nothing.
             s.framePicture = &ownFrame;
             s.margin = 12;
         }},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // A file name for each case: an existing output would be skipped, and the drawing of the
        // case before would then be compared.
        const std::string out = file("out" + std::to_string(i) + ".bmp");
        std::vector<std::string> arguments = {"draw", input, "-o", out};
        arguments.insert(arguments.end(), cases[i].options.begin(), cases[i].options.end());
        const Result r = run(arguments);
        ASSERT_EQ(r.status, 0) << "case " << i << ": " << r.err;
        // Fresh settings for each case, so no change carries over; the case without --style starts
        // from the default parameters.
        DrawingSettings settings;
        cases[i].expect(settings);
        EXPECT_EQ(test::firstDifference(expected(source, settings), readPictureFile(out)), "")
            << "case " << i;
    }
}

// --before runs the photo commands in the order written, then the drawing; a missing resize side
// follows the proportions of the photo as it is at that step.
TEST_F(CliDraw, PhotoCommandsBeforeTheDrawing) {
    const std::string input = photo("photo.bmp", 90, 61, 4);
    const Bitmap source = readPictureFile(input);
    JobContext job;
    // Runs one photo command in this process. The cases below chain it in the order their options
    // name the commands.
    const auto apply = [&](SourceCommand c, const Bitmap& p) { return applySourceCommand(c, p, job); };
    struct Case {
        std::vector<std::string> options;
        std::function<Bitmap()> photo;
    };
    const std::vector<Case> cases = {
        {{"--before", "soften,sharpen,saturation,luminosity,contrast,simplify"},
         [&] {
             Bitmap p = source;
             // The order comes from kSourceCommands, so the option string above has to name the
             // commands in that same order for the pictures to match.
             for (SourceCommand c : kSourceCommands)
                 p = apply(c, p);
             return p;
         }},
        // Repeated commands and options add up in order; 40000 div 90 x 61 div 1000 = 27.
        {{"--before", "luminosity,resize:40x", "--before=luminosity"},
         [&] {
             // The innermost call runs first: luminosity, the resize, then luminosity on the
             // smaller picture. For the height, 40000 div 90 = 444, 444 x 61 = 27084, and div 1000
             // gives 27.
             return apply(SourceCommand::Luminosity,
                          resizeSourceImage(apply(SourceCommand::Luminosity, source), 40, 27));
         }},
        // 30000 div 61 x 90 div 1000 = 44.
        {{"--before", "resize:x30,simplify"},
         [&] { return apply(SourceCommand::Simplify, resizeSourceImage(source, 44, 30)); }},
        {{"--before", "resize:120x33"}, [&] { return resizeSourceImage(source, 120, 33); }},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Numbered, because a second run to the same name without --overwrite would be skipped.
        const std::string out = file("before" + std::to_string(i) + ".bmp");
        std::vector<std::string> arguments = {"draw", input, "-o", out, "--style", "ink"};
        arguments.insert(arguments.end(), cases[i].options.begin(), cases[i].options.end());
        const Result r = run(arguments);
        ASSERT_EQ(r.status, 0) << "case " << i << ": " << r.err;
        DrawingSettings settings;
        settings.parameters = defaultParameters(dsPenAndInk);
        // The expected picture takes two steps here, changing the photo and then drawing it, where
        // the tool does both in one run.
        EXPECT_EQ(test::firstDifference(expected(cases[i].photo(), settings), readPictureFile(out)), "")
            << "case " << i;
    }
}

// Two kinds of failure are told apart: status 2 for a command line that is wrong in itself, and
// status 1 for one that is well formed but cannot be carried out on this photo.
TEST_F(CliDraw, PhotoCommandsThatCannotRun) {
    const std::string input = photo("photo.bmp", 90, 61, 4);
    // One name serves all the cases, since none may create it; a file left by one case would make
    // the later ones fail too.
    const std::string out = file("never.bmp");
    struct Case {
        std::vector<std::string> options;
        int status;
        std::string fragment;
    };
    // The empty name between two commas counts as an unknown command. resize:2x passes the check
    // of its width, but 2000 div 90 = 22 and 22 x 61 = 1342 give a height of 1, which depends on
    // the photo's size.
    const std::vector<Case> cases = {
        {{"--before", "blur"}, 2, "unknown command \"blur\""},
        {{"--before", "soften,,sharpen"}, 2, "unknown command \"\""},
        {{"--before", "resize:1x"}, 2, "width 1 is outside 2..65535"},
        {{"--before", "resize:x"}, 2, "WxH, Wx or xH"},
        {{"--before"}, 2, "needs a value"},
        // Allowed as written, impossible for this photo: 2000 div 90 x 61 div 1000 = 1.
        {{"--before", "resize:2x"}, 1, "resize:2x: cannot resize the picture to 2 x 1 pixels"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"draw", input, "-o", out};
        // The options go last, so that a lone --before has no argument after it to take as its
        // value.
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Result r = run(arguments);
        EXPECT_EQ(r.status, c.status) << c.options.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out)) << c.options.back();
    }
}

TEST_F(CliDraw, SeveralPhotosGoToADirectoryUnderTheBatchNames) {
    const std::string a = photo("a.jpg");
    const std::string b = photo("b.bmp");
    const std::string c = photo("c.JPEG");
    fs::create_directories(folder() / "second");
    const std::string again = (folder() / "second" / "a.jpg").string();
    // The same file name in another folder, but 30 pixels wide instead of 64, so the two drawings
    // can be told apart by their width.
    writePictureFile(test::photoLikePicture(30, 20, 5), again);
    const std::string out = file("drawings");
    const Result r = run({"draw", a, b, c, again, "-o", out, "--style", "ink", "--frame", "solid"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A name ending in .jpg or .JPEG is kept, letter case included, while b.bmp gets .jpg added
    // after its own extension.
    for (const char* name : {"Graphitorium - a.jpg", "Graphitorium - b.bmp.jpg", "Graphitorium - c.JPEG"}) {
        const std::string path = out + "/" + name;
        ASSERT_TRUE(fs::exists(path)) << name;
        const std::string bytes = fileText(path);
        ASSERT_GE(bytes.size(), 2u);
        // A JPEG file starts with the bytes FF D8, so this checks the content and not just the
        // name. The cast is needed because char may be signed, and 0xFF would then compare as -1.
        EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF) << name << " is JPEG";
        EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8) << name << " is JPEG";
    }
    // The second photo named a.jpg is drawn beside the first, under a numbered name that is reported.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 4);
    // The message names the input by its folder too, since the file name alone would not say which
    // a.jpg was renamed.
    EXPECT_NE(r.err.find("second/a.jpg: drawn as \"" + out + "/Graphitorium - a (2).jpg\""),
              std::string::npos)
        << r.err;
    // The solid frame, with no --margin given, adds 150 pixels to the width. The widths left over,
    // 64 and 30, show that the first photo kept the plain name and the second got the number.
    EXPECT_EQ(readPictureFile(out + "/Graphitorium - a.jpg").width(), 64 + 150);
    EXPECT_EQ(readPictureFile(out + "/Graphitorium - a (2).jpg").width(), 30 + 150);
    // The line break is part of the text, so the count must end there, with no skipped or failed
    // photos after it.
    EXPECT_NE(r.err.find("graphitorium-cli: 4 drawn\n"), std::string::npos) << r.err;
}

TEST_F(CliDraw, ExistingOutputsAreSkippedUnlessOverwriteIsGiven) {
    const std::string input = photo("p.bmp");
    const std::string out = file("p-out.bmp");
    ASSERT_EQ(run({"draw", input, "-o", out, "--frame", "none"}).status, 0);
    // The bytes of the first drawing, kept to show that the next run leaves the file alone.
    const std::string first = fileText(out);

    // Another style on purpose: if the tool drew over the file after all, its bytes would change.
    // A skipped photo is no failure, so the status stays 0.
    const Result skipped = run({"draw", input, "-o", out, "--style", "ink", "--frame", "none"});
    EXPECT_EQ(skipped.status, 0);
    EXPECT_NE(skipped.err.find("graphitorium-cli: " + out + ": exists; skipped (--overwrite replaces it)"),
              std::string::npos)
        << skipped.err;
    EXPECT_NE(skipped.err.find("graphitorium-cli: 0 drawn, 1 skipped (exists)\n"), std::string::npos)
        << skipped.err;
    EXPECT_EQ(fileText(out), first);

    // The same command with --overwrite added; the ink drawing now has to replace the first one,
    // which was made in the default style.
    const Result replaced =
        run({"draw", input, "-o", out, "--style", "ink", "--frame", "none", "--overwrite"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_NE(fileText(out), first);
}

// A drawing never replaces a photo of the run, under any name for it, even with --overwrite: that
// photo fails with the reason, the others are drawn, and the summary counts it as failed.
TEST_F(CliDraw, ADrawingNeverReplacesItsPhoto) {
    const std::string photoPath = writePicture("a.jpg", test::photoLikePicture(64, 48, 1));
    const Bytes before = readWholeFile(photoPath);
    fs::create_hard_link(photoPath, file("hard.jpg"));
    fs::create_symlink("a.jpg", file("soft.jpg"));
    fs::create_directory(file("more"));
    const std::string other = writePicture("more/b.bmp", test::photoLikePicture(40, 30, 2));
    const std::string refusal =
        ": is a photo being drawn, which a drawing never replaces (name another output)";
    struct Case {
        std::vector<std::string> arguments;
        std::string output;  // the one refused
        int drawn;
    };
    const std::vector<Case> cases = {
        {{"draw", photoPath, "-o", photoPath, "--overwrite"}, photoPath, 0},
        {{"draw", photoPath, "-o", photoPath}, photoPath, 0},
        {{"draw", photoPath, "-o", folder().string() + "/./a.jpg", "--overwrite"},
         folder().string() + "/./a.jpg",
         0},
        {{"draw", photoPath, "-o", file("hard.jpg"), "--overwrite"}, file("hard.jpg"), 0},
        {{"draw", photoPath, "-o", file("soft.jpg"), "--overwrite"}, file("soft.jpg"), 0},
        // A batch into the photos' own folder under their own names: the other photo is drawn.
        {{"draw", photoPath, other, "-o", folder().string(), "--output-name", "{name}", "--overwrite"},
         folder().string() + "/a.jpg",
         1},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments)
            shown += " " + a;
        SCOPED_TRACE(shown);
        const Result result = run(c.arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("graphitorium-cli: " + c.output + refusal), std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find("graphitorium-cli: " + std::to_string(c.drawn) + " drawn, 1 failed\n"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(readWholeFile(photoPath), before);
    }
    EXPECT_TRUE(fs::exists(file("b.bmp.jpg")));
    EXPECT_EQ(readWholeFile(other), encodeBmp(test::photoLikePicture(40, 30, 2)));
}

// The output's extension picks its format; the photo's format is read from its content.
TEST_F(CliDraw, WritesEachFormatByExtensionAndJpegAtTheQualityGiven) {
    const Bitmap source = test::photoLikePicture(41, 29, 8);
    writePictureFile(source, file("photo.png"));
    ASSERT_EQ(run({"draw", file("photo.png"), "-o", file("ref.bmp"), "--frame", "none"}).status, 0);
    // This BMP is first checked against the engine and then serves as the reference for the other
    // formats.
    const Bitmap drawing = readPictureFile(file("ref.bmp"));
    DrawingSettings unframed;
    unframed.parameters.FrameOn = false;
    EXPECT_EQ(drawing, expected(source, unframed));
    // All three must give back exactly the pixels that were drawn, so a WebP file written with
    // loss would fail here.
    for (const char* name : {"d.png", "d.tif", "d.webp"}) {
        const Result r = run({"draw", file("photo.png"), "-o", file(name), "--frame", "none"});
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(readPictureFile(file(name)), drawing) << name;
        // Pictures are read by content, so a BMP stored as d.png would pass the pixel check. This
        // line makes sure that the bytes are in the format the extension names.
        EXPECT_EQ(pictureFormatFromContent(readWholeFile(file(name))), pictureFormatFromExtension(name));
    }
    ASSERT_EQ(
        run({"draw", file("photo.png"), "-o", file("q.jpg"), "--frame", "none", "--quality", "40"}).status,
        0);
    // JPEG loses detail, so the whole file is compared with encodeJpeg at the same quality instead
    // of comparing pixels. That works because the PNG photo brings no EXIF data that would add
    // bytes.
    EXPECT_EQ(readWholeFile(file("q.jpg")), encodeJpeg(drawing, 40));
    ASSERT_EQ(run({"draw", file("photo.png"), "-o", file("d.jpg"), "--frame", "none"}).status, 0);
    // Without --quality, the drawing must be encoded at 90.
    EXPECT_EQ(readWholeFile(file("d.jpg")), encodeJpeg(drawing, 90));
}

// A JPEG drawing carries the photo's EXIF data: date, camera, author and copyright stay; the
// orientation says upright (the drawing is turned already), the thumbnail (of the photo) goes, and
// so does the GPS position unless --keep-gps asks for it. --strip writes none; other formats none.
TEST_F(CliDraw, JpegDrawingsCarryThePhotosExifUprightWithoutThumbnailOrPosition) {
    const Bytes thumbnail = encodeJpeg(test::photoLikePicture(8, 6, 2));
    const Bitmap stored = test::photoLikePicture(40, 24, 3);
    // This string hides the fixture's photo() function for the rest of the test.
    const std::string photo = file("phone.jpg");
    {
        // EXIF orientation 6 asks for a quarter turn when the picture is shown, so the 40 x 24
        // pixels stored here stand for an upright picture of 24 x 40.
        const Bytes bytes = exif_test::withExif(encodeJpeg(stored, 95), 6, thumbnail);
        std::ofstream(photo, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Checks the test photo itself: if it held no position and no thumbnail, their absence from a
    // drawing would prove nothing.
    ASSERT_EQ(exif_test::exifSummary(readWholeFile(photo))["gps"], "2");
    ASSERT_NE(exif_test::exifSummary(readWholeFile(photo))["thumbnail"], "0");
    struct Case {
        std::vector<std::string> options;
        std::string gps;  // GPS entries kept; empty: no EXIF at all
    };
    // By default no GPS entry is left, --keep-gps keeps both, and the empty text for --strip means
    // no EXIF data at all.
    const Case cases[] = {{{}, "0"}, {{"--keep-gps"}, "2"}, {{"--strip"}, ""}};
    for (const Case& c : cases) {
        // --overwrite lets the three runs share one output. Without it the second and third would
        // be skipped, and the first drawing would be examined again.
        std::vector<std::string> arguments = {"draw",    photo,  "-o",         file("out.jpg"),
                                              "--frame", "none", "--overwrite"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Result r = run(arguments);
        ASSERT_EQ(r.status, 0) << r.err;
        const Bytes out = readWholeFile(file("out.jpg"));
        std::map<std::string, std::string> exif = exif_test::exifSummary(out);
        SCOPED_TRACE(c.options.empty() ? "default" : c.options.front());
        // Turned upright once: 24 x 40, and no viewer turns it again.
        EXPECT_EQ(decodeJpeg(out, "out.jpg").width(), 24);
        if (c.gps.empty()) {
            EXPECT_TRUE(exif.empty());
            continue;
        }
        // exif is a map, so a tag that was not written reads as an empty string and fails its
        // check instead of stopping the test.
        EXPECT_EQ(exif["make"], "Graphitorium Optics");
        EXPECT_EQ(exif["model"], "Sketchcam 3");
        EXPECT_EQ(exif["artist"], "Ada Example");
        EXPECT_EQ(exif["copyright"], "(c) 2026 Ada Example");
        EXPECT_EQ(exif["date"], "2026:05:17 10:30:00");
        EXPECT_EQ(exif["orientation"], "1");
        EXPECT_EQ(exif["thumbnail"], "0");
        EXPECT_EQ(exif["gps"], c.gps);
    }
    // The turn must not depend on writing a JPEG: the PNG drawing of the same photo is 24 pixels
    // wide as well.
    ASSERT_EQ(run({"draw", photo, "-o", file("out.png"), "--frame", "none"}).status, 0);
    EXPECT_EQ(decodePng(readWholeFile(file("out.png")), "out.png").width(), 24);
    // The two options contradict each other.
    EXPECT_EQ(run({"draw", photo, "-o", file("x.jpg"), "--strip", "--keep-gps"}).status, 2);
    EXPECT_FALSE(fs::exists(file("x.jpg")));
}

// A phone's HEIC photo draws as a JPEG photo does: turned upright once by its container (its EXIF
// says the same turn, which is not applied again), its EXIF carried without the position. A camera's
// RAW file is refused, a TIFF's other pages are named, and a format that is only read is no OUTPUT.
TEST_F(CliDraw, PhonesAndCamerasFilesAreDrawnOrRefusedAsTheyShouldBe) {
    const Bytes thumbnail = encodeJpeg(test::photoLikePicture(8, 6, 2));
    const auto jpegWithExif = exif_test::withExif(encodeJpeg(test::photoLikePicture(8, 8, 1)), 6, thumbnail);
    const auto block = jpegExifBlock(jpegWithExif);
    const Bytes heic = heif_jxl_test::heifFile(test::photoLikePicture(40, 24, 3),
                                               {.orientation = 6, .exif = Bytes(block.begin(), block.end())});
    const std::string photo = file("IMG_0042.HEIC");
    std::ofstream(photo, std::ios::binary)
        .write(reinterpret_cast<const char*>(heic.data()), static_cast<std::streamsize>(heic.size()));
    const Result drawn = run({"draw", photo, "-o", file("out.jpg"), "--frame", "none"});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    const Bytes out = readWholeFile(file("out.jpg"));
    EXPECT_EQ(decodeJpeg(out, "out.jpg").width(), 24);
    std::map<std::string, std::string> exif = exif_test::exifSummary(out);
    EXPECT_EQ(exif["make"], "Graphitorium Optics");
    EXPECT_EQ(exif["orientation"], "1");
    EXPECT_EQ(exif["gps"], "0");
    EXPECT_EQ(exif["thumbnail"], "0");
    // Into a folder, named as JPEG files.
    ASSERT_EQ(run({"draw", photo, photo, "-o", file("out/"), "--frame", "none"}).status, 0);
    EXPECT_TRUE(fs::exists(file("out/Graphitorium - IMG_0042.HEIC.jpg")));

    const Result heicOutput = run({"draw", photo, "-o", file("drawing.heic")});
    EXPECT_EQ(heicOutput.status, 2);
    EXPECT_NE(heicOutput.err.find("HEIC pictures are read but not written"), std::string::npos)
        << heicOutput.err;

    const std::string raw = file("DSC_0001.NEF");
    {
        Bytes orf = {'I', 'I', 'R', 'O', 8, 0, 0, 0};
        orf.resize(4096, 0);
        std::ofstream(raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(orf.data()), static_cast<std::streamsize>(orf.size()));
    }
    const Result refused = run({"draw", raw, "-o", file("raw.jpg")});
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find(raw + ": " + failureText(FailureKind::CameraRaw)), std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(file("raw.jpg")));

    const std::string pages = file("scan.tif");
    {
        TIFF* tiff = TIFFOpen(pages.c_str(), "w");
        for (int page = 0; page < 3; ++page) {
            TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 8);
            TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 8);
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
            std::vector<std::uint8_t> row(8, static_cast<std::uint8_t>(40 * page));
            for (std::uint32_t y = 0; y < 8; ++y)
                TIFFWriteScanline(tiff, row.data(), y, 0);
            TIFFWriteDirectory(tiff);
        }
        TIFFClose(tiff);
    }
    const Result paged = run({"draw", pages, "-o", file("scan.jpg"), "--frame", "none"});
    ASSERT_EQ(paged.status, 0) << paged.err;
    EXPECT_NE(paged.err.find(pages + ": it has 3 pages; the first is read"), std::string::npos) << paged.err;
}

// --max-size and --size make the photo smaller by area averaging before it is drawn (the strokes keep
// their size in pixels), the missing side rounded as the resize window rounds it; never larger. A
// frame's margin comes around the working size.
TEST_F(CliDraw, PhotosAreDrawnAtTheWorkingSizeAskedNeverLarger) {
    const Bitmap source = test::photoLikePicture(64, 48, 5);
    writePictureFile(source, file("photo.bmp"));
    DrawingSettings unframed;
    unframed.parameters.FrameOn = false;
    DrawingSettings solid;
    solid.frameStyle = fsSolid;
    solid.margin = 10;
    struct Case {
        std::vector<std::string> options;
        int width, height;
        // A reference, so both settings objects must outlive the cases. The loop also compares its
        // address with that of solid to choose the frame options, so a copy of solid would get the
        // wrong ones.
        const DrawingSettings& settings;
    };
    const std::vector<std::string> none = {"--frame", "none"};
    const std::vector<std::string> framed = {"--frame", "solid", "--margin", "10"};
    // --max-size limits the longer side, and the other is cut down to a whole number: 30 x 48 / 64
    // is 22.5 and gives 22. Limits of 64 and 1000 leave the 64 x 48 photo as it is. 20X20 shows
    // that a capital X is accepted and that two given sides need not keep the proportions.
    const Case cases[] = {
        {{"--max-size", "30"}, 30, 22, unframed},   {{"--max-size", "64"}, 64, 48, unframed},
        {{"--max-size", "1000"}, 64, 48, unframed}, {{"--size", "32x"}, 32, 24, unframed},
        {{"--size", "x12"}, 16, 12, unframed},      {{"--size", "20X20"}, 20, 20, unframed},
        {{"--size", "64x48"}, 64, 48, unframed},    {{"--max-size", "40"}, 40, 30, solid}};
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"draw", file("photo.bmp"), "-o", file("small.bmp"),
                                              "--overwrite"};
        const std::vector<std::string>& frame = &c.settings == &solid ? framed : none;
        arguments.insert(arguments.end(), frame.begin(), frame.end());
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Result r = run(arguments);
        ASSERT_EQ(r.status, 0) << c.options[1] << ": " << r.err;
        const Bitmap written = readPictureFile(file("small.bmp"));
        // The order matters: the photo is made smaller first and then drawn. Shrinking a finished
        // drawing would thin its strokes and not match.
        EXPECT_EQ(test::firstDifference(expected(downscaleAreaAverage(source, c.width, c.height), c.settings),
                                        written),
                  "")
            << c.options[0] << " " << c.options[1];
        if (&c.settings == &solid) {
            // The margin of 10 is the total added to the width, not the amount on each side: 40
            // becomes 50.
            EXPECT_EQ(written.width(), c.width + 10) << "the margin comes around it";
        }
    }
    // Larger than the drawing: that photo fails, nothing is written.
    const Result larger =
        run({"draw", file("photo.bmp"), "-o", file("large.bmp"), "--frame", "none", "--size", "65x"});
    // One pixel more than the photo's 64 is enough. The status is 1 and not 2, because 65x is a
    // valid size that only this photo is too small for.
    EXPECT_EQ(larger.status, 1);
    EXPECT_NE(larger.err.find("never larger"), std::string::npos) << larger.err;
    EXPECT_NE(larger.err.find("photo.bmp"), std::string::npos) << larger.err;
    EXPECT_FALSE(fs::exists(file("large.bmp")));
    // These are wrong as written, so they end with status 2: a size of zero, an "x" without a
    // number, and both size options at once.
    for (const std::vector<std::string>& wrong : {std::vector<std::string>{"--max-size", "0"},
                                                  {"--size", "0x"},
                                                  {"--size", "x"},
                                                  {"--max-size", "10", "--size", "5x"}}) {
        std::vector<std::string> arguments = {"draw", file("photo.bmp"), "-o", file("bad.bmp")};
        arguments.insert(arguments.end(), wrong.begin(), wrong.end());
        EXPECT_EQ(run(arguments).status, 2) << wrong[0] << " " << wrong[1];
        EXPECT_FALSE(fs::exists(file("bad.bmp")));
    }
}

// Each photo's problem is reported as "graphitorium-cli: FILE: what is wrong", the others still
// convert, and the last line counts them.
TEST_F(CliDraw, AFailingPhotoIsReportedAndTheOthersStillConvert) {
    const std::string good1 = photo("good1.bmp");
    const std::string good2 = photo("good2.bmp", 40, 60, 2);
    const std::string done = photo("done.bmp", 30, 20, 3);
    // The name says JPEG but the content is plain text, so the file opens and then fails to
    // decode; missing.jpg, which is never created, fails at opening.
    std::ofstream(file("broken.jpg")) << "not a picture";
    const std::string out = file("out");
    fs::create_directory(out);
    // Takes the name that the drawing of done.bmp would get, so that one run contains drawn,
    // skipped and failed photos.
    std::ofstream(out + "/Graphitorium - done.bmp.jpg") << "mine";
    const Result r =
        run({"draw", good1, file("broken.jpg"), file("missing.jpg"), done, good2, "-o", out, "--jobs", "2"});
    // A failure decides the status, even though two photos were drawn and one was only skipped.
    EXPECT_EQ(r.status, 1);
    const std::string tool = "graphitorium-cli: ";
    // Each line is searched for on its own, so the test does not depend on the order in which two
    // jobs report.
    for (const std::string& line : {tool + file("broken.jpg") + ": the JPEG picture cannot be decoded",
                                    tool + file("missing.jpg") + ": cannot open the file (No such file",
                                    tool + out + "/Graphitorium - done.bmp.jpg: exists; skipped (--overwrite",
                                    tool + "2 drawn, 1 skipped (exists), 2 failed\n"}) {
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
    }
    EXPECT_TRUE(fs::exists(out + "/Graphitorium - good1.bmp.jpg"));
    EXPECT_TRUE(fs::exists(out + "/Graphitorium - good2.bmp.jpg"));
    EXPECT_FALSE(fs::exists(out + "/Graphitorium - broken.jpg"));
    // The old content is still there, so the skipped photo did not open its output for writing.
    EXPECT_EQ(fileText(out + "/Graphitorium - done.bmp.jpg"), "mine");
}

// --output-name: the tokens, the ".jpg" rule after them, and numbered copies when inputs give the
// same name.
TEST_F(CliDraw, OutputNamePatternsNameTheDrawingsInTheDirectory) {
    fs::create_directories(folder() / "in");
    // The names cover a capital extension, no extension, a leading dot and a second dot. The
    // content is BMP in each file, whatever its name.
    for (const char* name : {"cat.png", "dog.JPG", "noext", ".hidden.png", "two.dots.bmp"})
        writeBmp((folder() / "in" / name).string(), test::photoLikePicture(16, 12, 1));
    const auto in = [&](const char* name) { return (folder() / "in" / name).string(); };
    struct Case {
        std::vector<std::string> inputs;
        std::vector<std::string> options;
        std::vector<std::string> names;  // what the output directory holds afterwards, sorted
    };
    // {stem} drops only the last extension: two.dots.bmp gives two.dots and .hidden.png gives
    // .hidden. {ext} comes without its dot. A result that already ends in .jpg gets no second one,
    // in capitals too, so {name} leaves dog.JPG as it is. With {style} alone the three inputs get
    // the same name, and the later two are numbered (2) and (3).
    const std::vector<Case> cases = {
        {{in("cat.png"), in("dog.JPG")}, {}, {"Graphitorium - cat.png.jpg", "Graphitorium - dog.JPG"}},
        {{in("cat.png"), in("dog.JPG"), in("noext")},
         {"--output-name", "{stem}"},
         {"cat.jpg", "dog.jpg", "noext.jpg"}},
        {{in("cat.png"), in("two.dots.bmp"), in(".hidden.png")},
         {"--output-name={stem} [{ext}] {style}", "--style", "ink"},
         {".hidden [png] ink.jpg", "cat [png] ink.jpg", "two.dots [bmp] ink.jpg"}},
        {{in("dog.JPG")}, {"--output-name", "{name}"}, {"dog.JPG"}},
        {{in("cat.png"), in("dog.JPG"), in("noext")},
         {"--output-name", "{style}", "--style", "painting1"},
         {"painting1 (2).jpg", "painting1 (3).jpg", "painting1.jpg"}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // The slash at the end makes OUTPUT a directory although it does not exist yet and one
        // case has a single input.
        const std::string out = file("named" + std::to_string(i)) + "/";
        std::vector<std::string> arguments = {"draw"};
        arguments.insert(arguments.end(), c.inputs.begin(), c.inputs.end());
        arguments.insert(arguments.end(), {"-o", out, "--frame", "none", "--no-texture"});
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Result r = run(arguments);
        ASSERT_EQ(r.status, 0) << "case " << i << ": " << r.err;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(out))
            names.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order. Sorted by bytes, "painting1 (2).jpg" comes
        // before "painting1.jpg", because a space is less than a dot; the expected lists follow
        // that order.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names) << "case " << i;
    }
}

TEST_F(CliDraw, ParallelJobsGiveTheSameBytesAsOneAtATime) {
    std::vector<std::string> inputs;
    // The widths are 50, 57, 64 and 71, so drawings that changed places between parallel jobs
    // would not match.
    for (int i = 0; i < 4; ++i)
        inputs.push_back(photo("in" + std::to_string(i) + ".jpg", 50 + 7 * i, 40, i));
    // Each run writes to a directory of its own, jobs1 or jobs2, so the second is not skipped
    // because of the first.
    for (const char* jobs : {"1", "2"}) {
        std::vector<std::string> arguments = {"draw"};
        arguments.insert(arguments.end(), inputs.begin(), inputs.end());
        for (const std::string& option :
             {std::string("-o"), file(std::string("jobs") + jobs), std::string("--style"),
              std::string("painting2"), std::string("--sliders"), std::string("50,200,10,127"),
              std::string("--jobs"), std::string(jobs)}) {
            arguments.push_back(option);
        }
        const Result r = run(arguments);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    for (int i = 0; i < 4; ++i) {
        const std::string name = "/Graphitorium - in" + std::to_string(i) + ".jpg";
        const std::string one = fileText(file("jobs1") + name);
        // Two empty texts would compare equal, so the first file must have content before the
        // comparison means anything.
        EXPECT_FALSE(one.empty());
        EXPECT_EQ(one, fileText(file("jobs2") + name)) << name;
    }
}

TEST_F(CliDraw, WrongCommandLinesWriteNothing) {
    const std::string input = photo("w.bmp");
    // An existing plain file, given as OUTPUT for two inputs: it has to be refused as a directory
    // and keep its content.
    std::ofstream(file("plain-file.jpg")) << "x";
    // A readable picture without an extension, so that the pattern {ext} gives it an empty name.
    writeBmp(file("noext"), test::photoLikePicture(8, 8, 1));
    struct Case {
        std::vector<std::string> arguments;
        std::string fragment;  // of the message; "" where any message will do
    };
    // Several rows lie just outside a limit: quality 0 and 101, texture 0 and 11, frame number 6,
    // margin -1 and 1001. Others leave out a value or an argument, or join options that exclude
    // each other, such as --text-pos with --text-placement. Each has one fault, so that the status
    // can only come from that fault.
    const std::vector<Case> cases = {
        {{"draw"}, ""},
        {{"draw", input}, ""},
        {{"draw", "-o", file("x.jpg")}, ""},
        {{"draw", input, "-o", file("x.gif")}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--quality", "0"}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--quality=101"}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--style", "charcoal"}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--sliders", "1,2,3"}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--sliders", "1,2,3,x"}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--texture", "11"}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--texture", "0"}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--texture-strength", "heavy"}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--frame", "gold"}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--frame-number", "6"}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--margin", "1001"}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--margin", "-1"}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--fill-colour", "GG0000"}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--jobs", "0"}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--soften-edges=yes"}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--unknown"}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--margin"}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--text-placement", "nowhere"}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--text-pos", "5"}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--text-pos", "5,-1"}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--text-pos", "5,5", "--text-placement", "center"}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--font", ",12"}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--font", "Tahoma,0"}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--font", "Tahoma,12,wavy"}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--font", "No Such Face At All,12"}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--text-colour", "12345"}, ""},
        {{"draw", input, "-o", file("x.jpg"), "--text"}, ""},
        {{"resources"}, ""},
        {{"resources", "import", file("r")}, ""},
        {{"resources", "export"}, ""},
        // Several photos and an OUTPUT named like a picture file: no directory of that name is made.
        {{"draw", input, input, "-o", file("new.jpg")},
         "new.jpg: a picture file's name, but 2 inputs need a directory"},
        {{"draw", input, input, "-o", file("new.jpg"), "--output-name", "{stem}"},
         "new.jpg: a picture file's name"},
        {{"draw", input, input, "-o", file("plain-file.jpg")}, "plain-file.jpg: not a directory"},
        // Patterns that are wrong, or that give no name of a file inside the directory.
        {{"draw", input, "-o", file("d/"), "--output-name", "{nom}"}, "unknown token {nom}"},
        {{"draw", input, "-o", file("d/"), "--output-name", "{Name}"}, "unknown token {Name}"},
        {{"draw", input, "-o", file("d/"), "--output-name", "{name"}, "a \"{\" without its \"}\""},
        {{"draw", input, "-o", file("d/"), "--output-name", "x}"}, "a \"}\" without its \"{\""},
        {{"draw", input, "-o", file("d/"), "--output-name", "../{name}"},
         "a \"/\" would put drawings outside"},
        {{"draw", input, "-o", file("d/"), "--output-name", ""}, "the pattern is empty"},
        {{"draw", input, "-o", file("d/"), "--output-name", "."}, "the name is \".\""},
        {{"draw", input, "-o", file("d/"), "--output-name", ".."}, "the name is \"..\""},
        {{"draw", input, file("noext"), "-o", file("d/"), "--output-name", "{ext}"}, "the name is empty for"},
        {{"draw", input, "-o", file("x.jpg"), "--output-name", "{stem}"},
         "--output-name names drawings written"},
        // The program's own options among draw's.
        {{"draw", input, "-o", file("x.jpg"), "--threads", "0"}, "--threads 0 is outside 1..256"},
        {{"draw", input, "-o", file("x.jpg"), "--max-pixels=none"}, "\"none\" is not a whole number"},
    };
    for (const Case& c : cases) {
        const Result r = run(c.arguments);
        std::string line;
        for (const auto& a : c.arguments)
            line += a + " ";
        EXPECT_EQ(r.status, 2) << line << "\n" << r.err;
        EXPECT_FALSE(r.err.empty()) << line;
        // An empty fragment is found in any text, so for those cases only the status and the
        // presence of some message count.
        EXPECT_NE(r.err.find(c.fragment), std::string::npos) << line << "\n" << r.err;
    }
    // Checked once after all the cases: nothing deletes files in between, so an output written by
    // any of them would still be here.
    EXPECT_FALSE(fs::exists(file("x.jpg")));
    EXPECT_FALSE(fs::exists(file("x.gif")));
    EXPECT_FALSE(fs::exists(file("r")));
    EXPECT_FALSE(fs::exists(file("new.jpg")));
    EXPECT_FALSE(fs::exists(file("d")));
    EXPECT_EQ(fileText(file("plain-file.jpg")), "x");
}

TEST_F(CliDraw, TextIsWrittenInsideItsBoxAndClampedToThePicture) {
    const std::string input = photo("t.bmp", 90, 40);
    // Without a frame the drawing keeps the photo's 90 x 40 pixels, so the positions checked below
    // are those of the photo. --overwrite goes with each run, so no name can be skipped.
    const std::vector<std::string> plain = {"--style", "texture-only", "--frame", "none", "--overwrite"};
    // The check of the status is an EXPECT because an ASSERT returns without a value, which does
    // not compile in a function that returns a picture.
    auto draw = [&](const std::string& name, std::vector<std::string> extra) {
        std::vector<std::string> arguments = {"draw", input, "-o", file(name)};
        arguments.insert(arguments.end(), plain.begin(), plain.end());
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const Result r = run(arguments);
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        return readPictureFile(file(name));
    };
    const Bitmap none = draw("none.bmp", {});
    // The empty text writes nothing.
    EXPECT_EQ(test::firstDifference(none, draw("empty.bmp", {"--text", ""})), "");
    // A text at the bottom right changes pixels only in the lower right part.
    const Bitmap signed_ = draw("signed.bmp", {"--text", "Ab", "--text-colour", "000000"});
    bool changed = false;
    // Compares the three bytes of each pixel with the drawing without text. A difference is
    // allowed only from column 45 of 90 and row 10 of 40 on, where a short text at the bottom
    // right belongs.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 90; ++x) {
            const bool differs =
                !std::equal(none.row(y) + 3 * x, none.row(y) + 3 * x + 3, signed_.row(y) + 3 * x);
            changed = changed || differs;
            if (differs) {
                EXPECT_TRUE(x >= 45 && y >= 10) << x << "," << y;
            }
        }
    // Without this check, a text that was never drawn would pass the loop above.
    EXPECT_TRUE(changed);
    // Positions beyond the picture are clamped to its size, as the text window's scroll bars clamp them;
    // text reaching past the edges draws what fits.
    EXPECT_EQ(test::firstDifference(draw("far.bmp", {"--text", "Ab", "--text-pos", "5000,900"}),
                                    draw("edge.bmp", {"--text", "Ab", "--text-pos", "90,40"})),
              "");
    // At this size the text is wider than the 90 pixels of the photo; the run must still succeed
    // and leave some of it visible.
    const Bitmap wide = draw("wide.bmp", {"--text", "A text far wider than the photo", "--font", "Tahoma,30",
                                          "--text-placement", "center"});
    EXPECT_NE(test::firstDifference(none, wide), "");
    // Bad fonts are refused before anything is written.
    const Result r = run({"draw", input, "-o", file("bad.bmp"), "--font", "No Such Face At All"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("No Such Face At All"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(file("bad.bmp")));
}

// The text module loads only for a drawing with text: from beside the tool (the build's layout) or from
// lib/graphitorium/modules beside the tool's bin folder (the installed layout). A tool without it still draws
// everything else, and a text drawing says what is missing and writes nothing.
TEST_F(CliDraw, TheTextModuleIsFoundBesideTheToolOrInItsLibraryFolder) {
    const std::string input = photo("m.bmp", 80, 40);
    // The build has to put the module in the same folder as the tool. If it is not there, the
    // copies below cannot be made, so the test stops.
    const fs::path built = fs::path(GR_CLI_PATH).parent_path() / "libgraphitorium-text.so";
    ASSERT_TRUE(fs::exists(built));
    // "alone" gets the tool and nothing else; "usr" gets the installed layout, with bin and lib
    // side by side.
    const fs::path alone = folder() / "alone";
    const fs::path installed = folder() / "usr";
    fs::create_directories(alone);
    fs::create_directories(installed / "bin");
    fs::create_directories(installed / "lib" / "graphitorium" / "modules");
    fs::copy_file(GR_CLI_PATH, alone / "graphitorium-cli");
    fs::copy_file(GR_CLI_PATH, installed / "bin" / "graphitorium-cli");
    fs::copy_file(built, installed / "lib" / "graphitorium" / "modules" / "libgraphitorium-text.so");
    // Takes the path of the tool to start, so that the same drawing can be asked of each copy. An
    // empty text leaves --text out altogether.
    const auto draw = [&](const fs::path& tool, const std::string& output, const std::string& text) {
        std::vector<std::string> arguments = {"draw", input, "-o", file(output), "--style", "texture-only"};
        if (!text.empty()) arguments.insert(arguments.end(), {"--text", text});
        return test::runProgram(tool.string(), arguments, folder());
    };
    Result r = draw(alone / "graphitorium-cli", "plain.bmp", "");
    EXPECT_EQ(r.status, 0) << r.err;
    // The run before shows that this copy can draw without text, so what fails here is the text
    // alone. The command line is right, hence status 1 and not 2.
    r = draw(alone / "graphitorium-cli", "alone.bmp", "Ab");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("text module"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("libgraphitorium-text.so"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(file("alone.bmp")));
    r = draw(installed / "bin" / "graphitorium-cli", "installed.bmp", "Ab");
    EXPECT_EQ(r.status, 0) << r.err;
    r = draw(GR_CLI_PATH, "built.bmp", "Ab");
    EXPECT_EQ(r.status, 0) << r.err;
    // Both layouts must give the same picture. The check after it shows that the picture really
    // holds text, since two drawings without any would be equal too.
    EXPECT_EQ(
        test::firstDifference(readPictureFile(file("installed.bmp")), readPictureFile(file("built.bmp"))),
        "");
    EXPECT_NE(test::firstDifference(readPictureFile(file("plain.bmp")), readPictureFile(file("built.bmp"))),
              "");
}

TEST_F(CliDraw, UnreadableSettingsFilesFailBeforeAnyPhotoIsDrawn) {
    const std::string input = photo("s.bmp");
    // Begins like a parameter file, with a style's name and a number, and then has a word that
    // must make it unreadable.
    std::ofstream(file("bad.grh")) << "Pencil sketch \r\n35\r\nlots\r\n";
    // One dark colour all over, with no light opening for the drawing to go in; the frame picture
    // in OptionsReachTheDrawing has a white one.
    Bitmap noOpening(300, 200);
    noOpening.fill(20, 20, 20);
    writePictureFile(noOpening, file("dark.bmp"));
    // Each of the two options is tried with a file that exists but cannot be used and with one
    // that does not exist.
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--params", file("bad.grh")},
                                                    {"--params", file("none.grh")},
                                                    {"--frame-picture", file("dark.bmp")},
                                                    {"--frame-picture", file("none.bmp")}}) {
        std::vector<std::string> arguments = {"draw", input, "-o", file("never.jpg")};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const Result r = run(arguments);
        // Status 1, although the trouble lies in an option: the command line is well formed and it
        // is the file it names that fails.
        EXPECT_EQ(r.status, 1) << options[1];
        EXPECT_NE(r.err.find(fs::path(options[1]).filename().string()), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(file("never.jpg")));
}

// The list of styles prints the engine's own captions, ranges and presets (of a parameter file when
// one is given, clamped as draw clamps them), one block a style in the order of --style's names.
TEST_F(CliDraw, StylesListsEachSliderWithItsNameRangeAndPreset) {
    StylePresets fromFile = defaultStylePresets();
    fromFile[dsPainting3].TrackBar2 = 9;
    // 300 is above the slider's maximum of 255, so the listing has to show it clamped; painting 3
    // gets a brush of 9, which lies within its range and must be shown as it is.
    fromFile[dsPencilSketch].TrackBar1 = 300;
    writeParameterFile(file("mine.grh"), std::vector<std::string>(kStyleCount, "x"), fromFile);
    // Indexed by the style's number, so the names must stand in the order of the style constants.
    const char* const styles[] = {"pencil", "ink", "painting1", "painting2", "painting3", "texture-only"};
    // The order of --sliders and of the letters A to D: TrackBar5 comes before TrackBar3. The
    // values array in the loop must keep the same order.
    const SliderRow rows[] = {SliderRow::TrackBar1, SliderRow::TrackBar2, SliderRow::TrackBar5,
                              SliderRow::TrackBar3};
    for (const bool withFile : {false, true}) {
        SCOPED_TRACE(withFile ? "--params" : "own presets");
        const Result r = run(withFile ? std::vector<std::string>{"styles", "--params", file("mine.grh")}
                                      : std::vector<std::string>{"styles"});
        ASSERT_EQ(r.status, 0) << r.err;
        const StylePresets presets = withFile ? fromFile : defaultStylePresets();
        // Read in step with the loops below: one line too many or too few shifts all that follow
        // and makes their checks fail.
        std::istringstream lines(r.out);
        std::string line;
        for (int style = 0; style < kStyleCount; ++style) {
            ASSERT_TRUE(std::getline(lines, line));
            EXPECT_EQ(line, styles[style]);
            if (style == dsFrameAndTextureOnly) {
                ASSERT_TRUE(std::getline(lines, line));
                EXPECT_EQ(line, "  no sliders");
                continue;
            }
            const TStylePreset& preset = presets[static_cast<std::size_t>(style)];
            const int values[] = {preset.TrackBar1, preset.TrackBar2, preset.TrackBar5, preset.TrackBar3};
            for (int i = 0; i < 4; ++i) {
                ASSERT_TRUE(std::getline(lines, line));
                // Two spaces, the slider's letter and two more spaces; i = 1 gives "B".
                const std::string letter = {' ', ' ', static_cast<char>('A' + i), ' ', ' '};
                // A slider the style does not use still has its line, so a letter means the same
                // position in each style.
                if (!sliderUsed(style, rows[i])) {
                    EXPECT_EQ(line, letter + "not used by this style");
                    continue;
                }
                std::string caption = sliderCaption(CaptionLanguage::English, style, rows[i]);
                // Cuts off the caption's padding. For a caption of spaces only, find_last_not_of
                // returns npos, and npos + 1 wraps to 0, which empties it.
                caption.erase(caption.find_last_not_of(' ') + 1);
                const SliderRange range = sliderRange(style, rows[i]);
                // rfind from position 0 finds the text only at the start of the line. The two
                // spaces after the caption make sure that it ends there and is not the beginning
                // of a longer one.
                EXPECT_EQ(line.rfind(letter + caption + "  ", 0), 0u) << line;
                std::ostringstream rangeText;
                // The spaces around the range keep 1..10 from being found inside 1..100.
                rangeText << ' ' << range.minimum << ".." << range.maximum << ' ';
                EXPECT_NE(line.find(rangeText.str()), std::string::npos) << line;
                const std::string presetText =
                    "preset " + std::to_string(clampToSlider(style, rows[i], values[i]));
                // Compares the end of the line. std::min keeps the start from wrapping below zero
                // when the line is shorter than the text looked for.
                EXPECT_EQ(line.substr(line.size() - std::min(line.size(), presetText.size())), presetText)
                    << line;
            }
        }
        // Nothing may follow the last style's block.
        EXPECT_FALSE(std::getline(lines, line)) << line;
    }
    // What the window shows, spot-checked: painting 3's brush runs 1..10; the pencil's first slider
    // from the file is clamped to 255.
    EXPECT_NE(run({"styles"}).out.find("B  Size of paintbrush       1..10   preset 5\n"), std::string::npos);
    EXPECT_NE(
        run({"styles", "--params", file("mine.grh")}).out.find("Edge threshold           0..255  preset 255"),
        std::string::npos);
    const Result missing = run({"styles", "--params", file("none.grh")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("graphitorium-cli: " + file("none.grh") + ": cannot open"), std::string::npos)
        << missing.err;
}

TEST_F(CliDraw, ResourcesExportWritesTheBuiltInFilesByteForByte) {
    const std::string dir = file("exported");
    const Result r = run({"resources", "export", dir});
    ASSERT_EQ(r.status, 0) << r.err;
    // The list comes to 25 names: the hatching, ten textures, nine ink pictures counted from 0,
    // and five frames. Comparing their number with the directory's entries below shows that
    // nothing else was exported.
    std::vector<std::string> names = {"hatching.bmp"};
    for (int i = 1; i <= 10; ++i)
        names.push_back("texture" + std::to_string(i) + ".bmp");
    for (int i = 0; i <= 8; ++i)
        names.push_back("ink" + std::to_string(i) + ".bmp");
    for (int i = 1; i <= 5; ++i)
        names.push_back("frame" + std::to_string(i) + ".jpg");
    for (const std::string& name : names) {
        const auto bytes = findBuiltinResource(name);
        // Stops at a name that is not built in, as an empty resource would say nothing about the
        // exported file.
        ASSERT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(fileText(dir + "/" + name), std::string(bytes.begin(), bytes.end())) << name;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(names.size()));
    // An exported frame serves as a frame picture of the user's own.
    const std::string input = photo("e.bmp");
    EXPECT_EQ(run({"draw", input, "-o", file("e-out.jpg"), "--frame-picture", dir + "/frame3.jpg"}).status,
              0);

    // Stands for a file the user has changed: a second export must leave it as it is, name it in a
    // message and still succeed.
    std::ofstream(dir + "/ink0.bmp") << "mine";
    const Result again = run({"resources", "export", dir});
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.err.find("ink0.bmp"), std::string::npos);
    EXPECT_EQ(fileText(dir + "/ink0.bmp"), "mine");
    EXPECT_EQ(run({"resources", "export", dir, "--overwrite"}).status, 0);
    // It is enough that the user's text is gone; the exact bytes were compared after the first
    // export.
    EXPECT_NE(fileText(dir + "/ink0.bmp"), "mine");
}

// Parameter files from elsewhere: a device is refused after 64 KiB, and the bytes of a binary file
// given by mistake reach the terminal escaped, with the file named.
TEST_F(CliDraw, HostileParameterFilesAreRefusedAndTheirBytesEscaped) {
    const std::string input = photo("s.bmp");
    std::ofstream(file("binary.grh"), std::ios::binary) << "Pencil\r\n35\r\n\x1b]0;owned\x07\x9b\r\n";
    std::ofstream(file("value_nul.grh"), std::ios::binary) << std::string("Pencil\r\n3\0\r\n", 12);
    struct Case {
        std::string params;
        std::string fragment;
    };
    for (const Case& c :
         {Case{"/dev/zero", "/dev/zero: the file is larger than 64 KiB"},
          Case{file("binary.grh"), "\\x1b]0;owned\\x07"},
          // The whole message, not one cut at the NUL byte.
          Case{file("value_nul.grh"), "\"3\\x00\" is not a valid integer value (line 2 of "}}) {
        SCOPED_TRACE(c.params);
        const Result r = run({"draw", input, "-o", file("never.jpg"), "--params", c.params});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\x07'), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(file("never.jpg")));
}

// File names that start with a dash follow "--"; a photo over the pixel limit
// fails alone, and the summary counts it.
TEST_F(CliDraw, DashNamesFollowDoubleDashAndPhotosOverTheLimitFailAlone) {
    // The path returned is not needed, because this photo is given to the tool by its bare name.
    photo("-dash.bmp", 50, 40);
    const std::string out = file("out");
    fs::create_directory(out);
    const std::string big = photo("big.bmp", 80, 60);
    const std::string small = photo("small.bmp", 40, 30);
    const std::string previous = fs::current_path().string();
    // Only a bare name starts with a dash, so the tool has to run in the photo's folder. The
    // current folder belongs to the whole test process and is put back right after the run.
    fs::current_path(folder());
    // The limit lies between the photos: 50 x 40 = 2000 and 40 x 30 = 1200 pixels pass, 80 x 60 =
    // 4800 does not. The options stand before "--", since what follows it is taken as file names.
    const Result r =
        run({"draw", "-o", out, "--max-pixels", "3000", "--frame", "none", "--", "-dash.bmp", big, small});
    fs::current_path(previous);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(fs::exists(out + "/Graphitorium - -dash.bmp.jpg"));
    EXPECT_TRUE(fs::exists(out + "/Graphitorium - small.bmp.jpg"));
    EXPECT_FALSE(fs::exists(out + "/Graphitorium - big.bmp.jpg"));
    EXPECT_NE(r.err.find("larger than the limit of 3000 pixels (--max-pixels raises it)"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("graphitorium-cli: 2 drawn, 1 failed\n"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace gr
