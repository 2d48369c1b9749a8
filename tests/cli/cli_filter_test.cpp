// graphitorium-cli filter, run as a separate program on pictures the test writes. BMP in and out is
// lossless, so every result is compared bit for bit with the engine functions called here directly.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/codecs/picture_file.h"
#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/finishing/paper_texture.h"
#include "engine/geometry/geometry.h"
#include "engine/neighbourhood/filters3x3.h"
#include "engine/pixel/pixel_ops.h"
#include "engine/resources/builtin_resources.h"
#include "engine/styles/style_filters.h"
#include "graphitorium/version.h"
#include "support/cli_test.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

using Bytes = std::vector<unsigned char>;

// The fixture adds nothing of its own. The tests work in folder(), where file() and writePicture()
// place their names, and run() keeps the tool's output there as stdout.txt and stderr.txt, which
// the tests that list the folder have to count.
class CliFilter : public test::CliTest {};

// What the engine gives for one operation, called directly.
using Direct = std::function<void(Bitmap&)>;

// Both sides are captured by value, so the returned function stays usable after this call ends.
// The resampled picture goes into a second bitmap that then replaces p, which lets a resize stand
// in the same table as the operations that work in place.
Direct resized(int width, int height) {
    return [=](Bitmap& p) {
        Bitmap out(width, height);
        ResampleBilinear(p, out);
        p = out;
    };
}

// The result bitmap has the size of p, since the window filter keeps the picture's size. Each call
// makes its own JobContext, so one Direct can be called again without carrying anything over.
Direct ranked(int windowSize) {
    return [=](Bitmap& p) {
        JobContext job;
        Bitmap out(p.width(), p.height());
        RankFilter(p, out, windowSize, job);
        p = out;
    };
}

// Here the result bitmap starts empty and its size is left to RotateImage, while the two helpers
// above fix the size beforehand.
Direct turned(int degrees) {
    return [=](Bitmap& p) {
        JobContext job;
        Bitmap out;
        RotateImage(p, out, degrees, job);
        p = out;
    };
}

// Each operation is run alone through the program and compared with the direct engine call on the
// same picture. The sides 41 and 27 differ, so an exchange of width and height would show.
TEST_F(CliFilter, EachOperationGivesWhatTheEngineGives) {
    const Bitmap photo = test::photoLikePicture(41, 27, 12);
    const std::string input = writePicture("in.bmp", photo);
    const Bitmap texture = test::randomPicture(13, 7, 5);
    const std::string texturePath = writePicture("paper.bmp", texture);
    // The lambdas below capture this job and the texture by reference, so both must be declared
    // before the table and outlive the loop that calls them.
    JobContext job;

    struct Case {
        std::string operation;
        Direct direct;
    };
    // The one-sided sizes worked through: 20x gives 20000 div 41 = 487, 487 x 27 = 13149, div 1000
    // = 13; x9 gives 9000 div 27 = 333, 333 x 41 = 13653, div 1000 = 13. The table also pins
    // spellings the parser has to take: a capital X between the sides and a plus sign before a
    // number.
    const std::vector<Case> cases = {
        {"box-blur", [](Bitmap& p) { BoxBlur3x3(p); }},
        {"soften", [](Bitmap& p) { Soften3x3(p); }},
        {"sharpen", [](Bitmap& p) { Sharpen3x3(p); }},
        {"lighten:25", [](Bitmap& p) { Lighten(p, 25); }},
        {"lighten:-40", [](Bitmap& p) { Lighten(p, -40); }},
        {"saturation:30", [&](Bitmap& p) { AdjustSaturation(p, 30, job); }},
        {"contrast:127:10", [](Bitmap& p) { PivotContrast(p, 127, 10); }},
        {"contrast:+60:-35", [](Bitmap& p) { PivotContrast(p, 60, -35); }},
        {"local-contrast:25", [&](Bitmap& p) { BlockContrast(p, 25, job); }},
        {"median:7", ranked(7)},
        {"median:2", ranked(2)},
        {"median:11", ranked(11)},
        {"resize:9x31", resized(9, 31)},
        {"resize:80X3", resized(80, 3)},
        // One side given: the other as the resize window rounds it, 20000 div 41 x 27 div 1000 and
        // 9000 div 27 x 41 div 1000.
        {"resize:20x", resized(20, 13)},
        {"resize:x9", resized(13, 9)},
        {"resize:41x", resized(41, 27)},
        {"rotate:40", turned(40)},
        {"rotate:-90", turned(-90)},
        {"texture:" + texturePath + ":128:full",
         [&](Bitmap& p) { ApplyPaperTexture(p, texture, 128, TextureIndex::Full); }},
        {"texture:" + texturePath + ":64:less-one",
         [&](Bitmap& p) { ApplyPaperTexture(p, texture, 64, TextureIndex::LessOne); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        const std::string output = file("out.bmp");
        // Every case writes the same out.bmp, so from the second case on the file exists and the
        // run needs --overwrite.
        const Result result = run({"filter", "--overwrite", input, output, c.operation});
        // A failed run may leave no output or the previous case's, so the test stops here rather
        // than compare a file this operation did not write.
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        // A fresh copy for each case; working on the photo itself would pile the operations up.
        Bitmap expected = photo;
        c.direct(expected);
        EXPECT_EQ(test::firstDifference(expected, readPictureFile(output)), "");
    }
}

// The number in texture:3 stands for the resource texture3.bmp. The test asks the resources linked
// into itself whether that picture is present and picks the expected outcome from that.
TEST_F(CliFilter, BuiltInTexturesAreFoundByNumber) {
    const Bitmap photo = test::photoLikePicture(20, 14, 3);
    const std::string input = writePicture("in.bmp", photo);
    const std::string output = file("out.bmp");
    const Result result = run({"filter", input, output, "texture:3:256:less-one"});
    const auto bytes = findBuiltinResource("texture3.bmp");
    if (bytes.empty()) {
        // This build carries no textures: the tool says which one is missing and writes nothing.
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("texture3.bmp"), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(output));
    } else {
        // With the texture present, the expected picture uses the very bytes found above, decoded
        // here, so the test needs no copy of the texture.
        ASSERT_EQ(result.status, 0) << result.err;
        Bitmap expected = photo;
        ApplyPaperTexture(expected, decodeBmp(bytes, "texture3.bmp"), 256, TextureIndex::LessOne);
        EXPECT_EQ(test::firstDifference(expected, readPictureFile(output)), "");
    }
}

TEST_F(CliFilter, ChainsRunInTheOrderGiven) {
    const Bitmap photo = test::photoLikePicture(33, 25, 4);
    const std::string input = writePicture("in.bmp", photo);
    const std::string output = file("chain.bmp");
    // Six operations in one run, each working on the result of the one before. The output name is
    // new in this folder, so --overwrite is not needed.
    const Result result = run({"filter", input, output, "soften", "sharpen", "lighten:50", "contrast:127:80",
                               "rotate:40", "resize:30x20"});
    ASSERT_EQ(result.status, 0) << result.err;

    Bitmap expected = photo;
    // These calls must stay in step with the argument list above, in the same order and with the
    // same numbers; the last two go through the helpers because they replace the bitmap.
    Soften3x3(expected);
    Sharpen3x3(expected);
    Lighten(expected, 50);
    PivotContrast(expected, 127, 80);
    turned(40)(expected);
    resized(30, 20)(expected);
    EXPECT_EQ(test::firstDifference(expected, readPictureFile(output)), "");

    // The order matters for these two, so the comparison above does check it.
    Bitmap swapped = photo;
    PivotContrast(swapped, 127, 80);
    Lighten(swapped, 50);
    Bitmap inOrder = photo;
    Lighten(inOrder, 50);
    PivotContrast(inOrder, 127, 80);
    EXPECT_NE(swapped, inOrder);
}

// --threads before the command or among its options, in both spellings: the same bytes.
TEST_F(CliFilter, TheEngineThreadCountChangesNoByte) {
    // The photo has 150 x 97 = 14550 pixels, well below the limit of 100000 that one of the cases
    // sets, so that option must not affect the result.
    const Bitmap photo = test::photoLikePicture(150, 97, 6);
    const std::string input = writePicture("in.bmp", photo);
    const std::string output = file("threads.bmp");
    const std::vector<std::string> chain = {"median:6", "local-contrast:25", "rotate:40", "soften"};
    struct Case {
        std::vector<std::string> before;  // the program's options before the command
        std::vector<std::string> among;   // the same among the command's own
    };
    // The first case names no thread count and is the reference. The others cover both spellings,
    // both positions and, in the last one, a second program option beside --threads.
    const Case cases[] = {
        {{}, {}},
        {{"--threads", "1"}, {}},
        {{"--threads=3"}, {}},
        {{}, {"--threads", "1"}},
        {{}, {"--threads=2", "--max-pixels", "100000"}},
    };
    std::vector<Bitmap> results;
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.before;
        // The command line is put together as: options before the command, filter with --overwrite
        // and INPUT, the options among its own, OUTPUT, then the operations. The options in the
        // second group therefore stand between INPUT and OUTPUT, which the parser has to allow.
        arguments.insert(arguments.end(), {"filter", "--overwrite", input});
        arguments.insert(arguments.end(), c.among.begin(), c.among.end());
        arguments.push_back(output);
        arguments.insert(arguments.end(), chain.begin(), chain.end());
        const Result result = run(arguments);
        ASSERT_EQ(result.status, 0) << result.err;
        results.push_back(readPictureFile(output));
        // Each result is compared with that of the first run; in the first round the picture is
        // compared with itself. The number printed on failure is the position of the case, counted
        // from 1.
        EXPECT_EQ(test::firstDifference(results.front(), results.back()), "") << results.size();
    }
    // Guards the comparisons above: if the chain did nothing, all results would be equal for that
    // reason alone.
    EXPECT_NE(results[0], photo);
}

TEST_F(CliFilter, WritesJpegAtQuality90AndConvertsWithoutOperations) {
    const Bitmap photo = test::photoLikePicture(26, 18, 9);
    const std::string input = writePicture("in.bmp", photo);

    // The extension is in capitals on purpose: the format follows from the name whatever its case.
    const std::string jpeg = file("out.JPEG");
    Result result = run({"filter", input, jpeg, "sharpen"});
    ASSERT_EQ(result.status, 0) << result.err;
    Bitmap expected = photo;
    Sharpen3x3(expected);
    // The whole file is compared byte for byte, which pins the quality and the other encoder
    // settings as well; comparing decoded pixels would not show a difference in the file's other
    // contents.
    EXPECT_EQ(readWholeFile(jpeg), encodeJpeg(expected, 90));

    // JPEG in, BMP out, no operation: the decoded picture exactly.
    const std::string back = file("back.bmp");
    result = run({"filter", jpeg, back});
    ASSERT_EQ(result.status, 0) << result.err;
    // The comparison is with the decoded JPEG, not with the sharpened bitmap, because JPEG has
    // already changed the pixels and only the second conversion has to be exact.
    EXPECT_EQ(readPictureFile(back), readPictureFile(jpeg));
}

// Every format in and out: lossless ones keep every pixel, JPEG takes the quality asked for.
TEST_F(CliFilter, ConvertsBetweenEveryFormatAndTakesAJpegQuality) {
    const Bitmap photo = test::photoLikePicture(23, 17, 5);
    std::string previous = writePicture("start.bmp", photo);
    // Each output becomes the next input: start.bmp to a.png to b.tif to c.webp to d.tiff to
    // e.bmp. So each of these formats is both written and read by the tool, and every stage is
    // held against the first photo.
    for (const char* name : {"a.png", "b.tif", "c.webp", "d.tiff", "e.bmp"}) {
        const std::string out = file(name);
        const Result result = run({"filter", previous, out});
        ASSERT_EQ(result.status, 0) << name << ": " << result.err;
        EXPECT_EQ(readPictureFile(out), photo) << name;
        // The format told by the bytes must be the one the name asks for, so a file of another
        // format under this name fails even if its pixels are right.
        EXPECT_EQ(pictureFormatFromContent(readWholeFile(out)), pictureFormatFromExtension(out)) << name;
        previous = out;
    }
    const std::string low = file("low.jpg");
    // The loop has shown that c.webp holds the photo exactly, so encoding the photo directly gives
    // the expected bytes. The option stands after OUTPUT here and before INPUT in the next run,
    // once as two words and once with an equals sign.
    Result result = run({"filter", file("c.webp"), low, "--quality", "25"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readWholeFile(low), encodeJpeg(photo, 25));
    result = run({"filter", "--quality=97", file("a.png"), file("high.jpg"), "soften"});
    ASSERT_EQ(result.status, 0) << result.err;
    Bitmap softened = photo;
    Soften3x3(softened);
    EXPECT_EQ(readWholeFile(file("high.jpg")), encodeJpeg(softened, 97));
}

// Each row is one command line and a piece of the message it must cause. Matching a piece leaves
// the rest of the wording free, but the piece names the argument at fault or the allowed range.
TEST_F(CliFilter, WrongArgumentsAreUsageErrorsThatNameThem) {
    const std::string input = writePicture("in.bmp", test::photoLikePicture(12, 12, 1));
    // No row may bring this file into being, as the loop checks after each run.
    const std::string output = file("never.bmp");
    struct Case {
        std::vector<std::string> arguments;
        std::string fragment;
    };
    // Some rows sit close together for a reason. 1 and 12 are the first values outside the
    // median's 2..11. 99999999999 does not fit 32 bits and must be reported as outside the range,
    // not wrapped into it. In 65535x65535 each side is allowed by itself, but the product,
    // 4294836225 pixels, is far over the default limit of 100000000.
    const std::vector<Case> cases = {
        {{}, "no command"},
        {{"paint", input, output}, "\"paint\""},
        {{"filter"}, "INPUT and an OUTPUT"},
        {{"filter", input}, "INPUT and an OUTPUT"},
        {{"filter", input, file("out.gif"), "soften"}, "out.gif"},
        {{"filter", input, output, "--quality", "0"}, "quality 0 is outside 1..100"},
        {{"filter", input, output, "--quality=high"}, "\"high\""},
        {{"filter", input, output, "--quality"}, "--quality needs a value"},
        {{"filter", input, output, "blur"}, "\"blur\""},
        {{"filter", input, output, "--fast", "soften"}, "\"--fast\""},
        {{"filter", input, output, "soften:2"}, "soften:2"},
        {{"filter", input, output, "lighten"}, "lighten:A"},
        {{"filter", input, output, "lighten:abc"}, "\"abc\" is not a whole number"},
        {{"filter", input, output, "lighten:10:20"}, "lighten:A"},
        {{"filter", input, output, "lighten:5000"}, "outside -1000..1000"},
        {{"filter", input, output, "lighten:99999999999"}, "outside"},
        {{"filter", input, output, "saturation:1.5"}, "\"1.5\""},
        {{"filter", input, output, "contrast:127"}, "contrast:PIVOT:A"},
        {{"filter", input, output, "contrast:300:10"}, "pivot 300"},
        {{"filter", input, output, "local-contrast:-5"}, "outside 0..1000"},
        {{"filter", input, output, "median"}, "median:N"},
        {{"filter", input, output, "median:1"}, "window size 1 is outside 2..11"},
        {{"filter", input, output, "median:12"}, "outside 2..11"},
        {{"filter", input, output, "resize:10"}, "WxH"},
        {{"filter", input, output, "resize:0x5"}, "width 0"},
        {{"filter", input, output, "resize:x"}, "WxH, Wx or xH"},
        {{"filter", input, output, "resize:0x"}, "width 0"},
        {{"filter", input, output, "resize:x-3"}, "height -3"},
        {{"filter", input, output, "resize:65535x65535"}, "more than"},
        {{"filter", input, output, "rotate:+-4"}, "\"+-4\""},
        {{"filter", input, output, "texture:1:128"}, "texture:SOURCE:S:VARIANT"},
        {{"filter", input, output, "texture:1:128:half"}, "\"half\""},
        {{"filter", input, output, "texture:11:128:full"}, "built-in texture 11"},
        {{"filter", input, output, "texture:1:0:full"}, "strength 0"},
        {{"filter", input, output, "texture::128:full"}, "source is empty"},
        // Arguments are all checked before anything runs: a good operation first changes nothing.
        {{"filter", input, output, "soften", "sharpen:1"}, "sharpen:1"},
        {{"--threads", "0", "filter", input, output}, "--threads 0 is outside 1..256"},
        {{"--threads=x", "filter", input, output}, "\"x\" is not a whole number"},
        {{"--threads"}, "--threads needs a value"},
        {{"--threads", "2"}, "no command"},
        // The program's options among the command's own are checked the same way.
        {{"filter", input, output, "--threads", "0"}, "--threads 0 is outside 1..256"},
        {{"filter", input, "--threads=many", output}, "\"many\" is not a whole number"},
        {{"filter", input, output, "--threads"}, "--threads needs a value"},
        {{"filter", input, output, "--max-pixels"}, "--max-pixels needs a value"},
        {{"resources", "export", file("r"), "--threads", "300"}, "--threads 300 is outside 1..256"},
        {{"styles", "--threads", "x"}, "\"x\" is not a whole number"},
        {{"styles", "pencil"}, "styles takes no arguments"},
        {{"styles", "--params"}, "--params needs a value"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments)
            shown += " " + a;
        SCOPED_TRACE(shown);
        const Result result = run(c.arguments);
        // Status 2 stands for a command line that is wrong in itself; a failure with a file or
        // picture gives 1, as the next test expects.
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(c.fragment), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

// Here the command lines are well formed and the failure comes from a file, from the picture's
// size or from what the output can hold. The status is therefore 1, and a file already in the
// output's place must keep its bytes.
TEST_F(CliFilter, FilesThatCannotBeReadOrWrittenFailAndLeaveTheOutputAlone) {
    const std::string input = writePicture("in.bmp", test::photoLikePicture(12, 10, 2));
    const std::string existing = file("existing.bmp");
    const Bytes old = encodeBmp(test::randomPicture(3, 3, 3));
    {
        // The inner block closes the stream before the tool runs, so the file is complete on disk
        // by then. The temporary stream for garbage.bmp below closes at the end of its own
        // statement.
        std::ofstream out(existing, std::ios::binary);
        out.write(reinterpret_cast<const char*>(old.data()), static_cast<std::streamsize>(old.size()));
    }
    std::ofstream(file("garbage.bmp")) << "not a picture at all";
    // A folder with a picture's name, used once as INPUT and once as OUTPUT.
    std::filesystem::create_directory(file("folder.bmp"));
    // Gives the path of a sample file in the source tree, found through a macro the build defines.
    // The tests only read these files.
    const auto seed = [](const std::string& name) {
        return std::string(GR_SOURCE_DIR) + "/tests/fuzz/corpus/" + name;
    };

    struct Case {
        std::vector<std::string> arguments;
        std::string fragment;
    };
    // Each message reads "graphitorium-cli: FILE: what is wrong", whichever file it is about.
    const std::string tool = "graphitorium-cli: ";
    // The two one-sided sizes for the 12 x 10 input: 1x gives 1000 div 12 = 83, 83 x 10 = 830, div
    // 1000 = 0; x65535 gives 65535000 div 10 = 6553500, times 12, div 1000 = 78642. The JPEG row
    // asks for only 131002 pixels, so the format refuses it and not the pixel limit. The rotate:0
    // row must report 1 x 1, the size the resize before it left, not that of the input.
    const std::vector<Case> cases = {
        {{"filter", "--overwrite", file("missing.jpg"), existing, "soften"},
         tool + file("missing.jpg") + ": cannot open the file (No such file"},
        {{"filter", "--overwrite", file("garbage.bmp"), existing},
         tool + file("garbage.bmp") + ": not a BMP file"},
        {{"filter", "--overwrite", input, existing, "texture:" + file("nothing.bmp") + ":128:full"},
         tool + file("nothing.bmp") + ": cannot open"},
        {{"filter", "--overwrite", input, existing, "resize:1x1", "rotate:0"},
         tool + input + ": rotate:0: a picture of 1 x 1 pixels is too small to turn"},
        // A result JPEG cannot hold is refused before the work, with the reason.
        {{"filter", "--overwrite", input, file("wide.jpg"), "resize:65501x2", "soften"},
         tool + file("wide.jpg") + ": a picture of 65501 x 2 pixels cannot be saved as JPEG"},
        // The side the proportions give for this picture is 0, or beyond what a picture may hold.
        {{"filter", "--overwrite", input, existing, "resize:1x"},
         tool + input + ": resize:1x: a picture of 12 x 10 pixels would become 1 x 0 pixels"},
        {{"filter", "--overwrite", input, existing, "resize:x65535"},
         tool + input + ": resize:x65535: 78642 x 65535 pixels is more than"},
        {{"filter", input, file("no/such/folder/out.bmp")},
         tool + file("no/such/folder/out.bmp") + ": cannot write"},
        {{"filter", input, file("folder.bmp")},
         tool + file("folder.bmp") + ": cannot write the file: it is a folder"},
        {{"filter", file("folder.bmp"), file("out.bmp")},
         tool + file("folder.bmp") + ": is a folder, not a file"},
        // Files made to cost, from the readers' seeds: refused by what they are, in our words.
        {{"filter", "--overwrite", seed("png/tEXt-claiming-2-GB.png"), existing},
         tool + seed("png/tEXt-claiming-2-GB.png") + ": the PNG file is truncated"},
        {{"filter", "--overwrite", seed("png/index-past-the-palette.png"), existing},
         tool + seed("png/index-past-the-palette.png") +
             ": the PNG picture is damaged: it uses colour 4 of a palette of 3 colours"},
        {{"filter", "--overwrite", seed("tiff/palette-without-colour-map.tif"), existing},
         tool + seed("tiff/palette-without-colour-map.tif") +
             ": the TIFF picture is damaged: it is a palette picture whose colour map is missing or cut "
             "short"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments)
            shown += " " + a;
        SCOPED_TRACE(shown);
        const Result result = run(c.arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(c.fragment), std::string::npos) << result.err;
        // Checked after every row, including those that name another output, so that no failure
        // touches the old file.
        EXPECT_EQ(readWholeFile(existing), old);
    }
    // Nothing but what the test made: no temporary file stays behind.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
        names.push_back(entry.path().filename().string());
    }
    // The order in which a folder is listed is not defined, so the names are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    // The absence of wide.jpg and out.bmp counts too: a refused run must not leave an empty or
    // partial output. The two text files are what run() keeps of the tool's output.
    EXPECT_EQ(names, (std::vector<std::string>{"existing.bmp", "folder.bmp", "garbage.bmp", "in.bmp",
                                               "stderr.txt", "stdout.txt"}));
}

TEST_F(CliFilter, VersionIsTheProgramsOneVersion) {
    // The first element spells out its type because a list made of bare braces gives the loop
    // nothing to deduce it from; the others follow it. Program options in front of --version must
    // not get in its way.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--version"},
                                                      {"--threads", "2", "--version"},
                                                      {"--max-pixels=5000", "--threads=1", "--version"}}) {
        const Result result = run(arguments);
        EXPECT_EQ(result.status, 0) << arguments.size();
        // The whole output is compared, with its single line end. The version comes from the
        // shared header, so a new version needs no change here.
        EXPECT_EQ(result.out, std::string("graphitorium-cli ") + GR_VERSION + "\n");
    }
    EXPECT_NE(run({"--help"}).out.find("--version"), std::string::npos);
}

// Every help text, the program's and each command's the program's help lists, fits a terminal of
// 80 columns.
TEST_F(CliFilter, EveryHelpTextFitsEightyColumns) {
    const Result main = run({"--help"});
    ASSERT_EQ(main.status, 0);
    // The list starts with the program's own help, and a row is added for each command found in
    // it, so a new command is checked as soon as the help lists it.
    std::vector<std::vector<std::string>> helps = {{"--help"}};
    const std::size_t commands = main.out.find("\nCommands:\n");
    ASSERT_NE(commands, std::string::npos) << main.out;
    // 11 is the length of the heading searched for, with the line breaks before and after it, so
    // reading begins at the first command's line.
    std::istringstream lines(main.out.substr(commands + 11));
    // Takes lines as long as they begin with two spaces and stops at the first that does not. The
    // name runs from column 2 to the next space: in a line starting "  draw " that space is at 6,
    // so 6 - 2 = 4 characters are taken.
    for (std::string line; std::getline(lines, line) && line.rfind("  ", 0) == 0;)
        helps.push_back({line.substr(2, line.find(' ', 2) - 2), "--help"});
    // Five is the program's own help plus the four commands named beside it. Without this check, a
    // changed layout that yields no names would leave almost nothing tested.
    ASSERT_GE(helps.size(), 5u) << main.out;  // filter, draw, styles, resources at least
    for (const std::vector<std::string>& arguments : helps) {
        const Result help = run(arguments);
        SCOPED_TRACE(arguments.front());
        EXPECT_EQ(help.status, 0);
        // An empty or nearly empty help would pass the width check below, so a minimum length is
        // asked for as well.
        EXPECT_GT(help.out.size(), 200u);
        std::istringstream text(help.out);
        for (std::string line; std::getline(text, line);) {
            // Columns, not bytes: UTF-8 continuation bytes take none.
            const auto columns = std::count_if(line.begin(), line.end(), [](char c) {
                // A continuation byte has the bits 10 at its top. The letter é is C3 A9: C3 masked
                // gives C0 and is counted, A9 masked gives 80 and is not, so the letter takes one
                // column.
                return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            });
            EXPECT_LE(columns, 80) << line;
        }
    }
}

TEST_F(CliFilter, HelpListsTheCommandsAndEveryOperation) {
    Result result = run({"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("filter"), std::string::npos);

    result = run({"filter", "--help"});
    EXPECT_EQ(result.status, 0);
    for (const char* operation : {"box-blur", "soften", "sharpen", "lighten:A", "saturation:A",
                                  "contrast:PIVOT:A", "local-contrast:A", "median:N", "resize:WxH",
                                  "rotate:DEGREES", "texture:SOURCE:S:VARIANT", "less-one"}) {
        EXPECT_NE(result.out.find(operation), std::string::npos) << operation;
    }
    result = run({"draw", "--help"});
    EXPECT_EQ(result.status, 0);
    // Some of these pieces include line breaks and indentation, so they check the layout as well:
    // the entry for a bare -- on a line of its own, and a description continued under its own
    // column. Rewrapping that text means changing the piece here.
    for (const char* option :
         {"\n  --  ", "-- -photo.jpg", "--max-pixels N", "cat (2).jpg", "--output-name PATTERN",
          "both\n                            sides together", "graphitorium-cli styles"})
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
}

// Arguments swapped, a link, another spelling of the same path: OUTPUT is INPUT itself, refused even
// with --overwrite, and the photo stays as it was.
TEST_F(CliFilter, AnOutputThatIsTheInputFileIsRefusedEvenWithOverwrite) {
    // Four names for one file follow. The symbolic link's target is relative and is resolved from
    // the link's own folder, and sub has to exist because the system walks through it before going
    // back up.
    const std::string input = writePicture("photo.bmp", test::photoLikePicture(12, 9, 3));
    const Bytes before = readWholeFile(input);
    std::filesystem::create_hard_link(input, file("hard.bmp"));
    std::filesystem::create_symlink("photo.bmp", file("soft.bmp"));
    std::filesystem::create_directory(file("sub"));
    // Three of the four outputs differ from the input as text, so comparing the names as given
    // would miss them; the refusal has to go by which file they lead to.
    for (const std::string& output :
         {input, folder().string() + "/sub/../photo.bmp", file("hard.bmp"), file("soft.bmp")}) {
        for (const bool overwrite : {false, true}) {
            SCOPED_TRACE(output + (overwrite ? " --overwrite" : ""));
            std::vector<std::string> arguments = {"filter", input, output, "soften"};
            // Position 1 is just after the command's name, so the option is read as one of
            // filter's.
            if (overwrite) arguments.insert(arguments.begin() + 1, "--overwrite");
            const Result result = run(arguments);
            // Status 2 with this message is expected without --overwrite too, so the check for the
            // same file has to win over the one for an output that already exists.
            EXPECT_EQ(result.status, 2);
            EXPECT_NE(result.err.find("is the INPUT file itself"), std::string::npos) << result.err;
            EXPECT_EQ(readWholeFile(input), before);
        }
    }
}

// The pixel limit from the command line: just under, at and over it, given before the command or as
// the command's option; and the default, which a header claiming more than 100 megapixels exceeds.
TEST_F(CliFilter, PicturesOverThePixelLimitAreRefusedAndTheOptionRaisesIt) {
    // 20 x 10 is 200 pixels, the number around which the limits 199, 200 and 201 below are chosen.
    const std::string input = writePicture("in.bmp", test::photoLikePicture(20, 10, 3));
    Bytes huge = encodeBmp(test::photoLikePicture(4, 4, 1));
    // A BMP header holds the width at byte 18 and the height at byte 22, lowest byte first: 10 27
    // is 0x2710 = 10000 and 11 27 is 0x2711 = 10001. Only the header grows; the file still carries
    // the pixels of a 4 x 4 picture.
    huge[18] = 0x10, huge[19] = 0x27, huge[22] = 0x11, huge[23] = 0x27;  // 10000 x 10001
    const std::string hugePath = file("huge.bmp");
    std::ofstream(hugePath, std::ios::binary)
        .write(reinterpret_cast<const char*>(huge.data()), static_cast<std::streamsize>(huge.size()));
    const std::string output = file("out.bmp");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string fragment;
    };
    // The limit itself is allowed: 200 passes and 199 does not. The large header claims 100010000
    // pixels, so with exactly that limit it gets past the size check and fails later as truncated.
    // A picture over the limit gives status 1, but resize:20x11, which asks for 220 pixels in the
    // arguments themselves, gives 2. The highest limit, 4294836225, is 65535 x 65535.
    const std::vector<Case> cases = {
        {{"filter", input, output}, 0, ""},
        {{"filter", "--max-pixels", "201", input, output}, 0, ""},
        {{"filter", "--max-pixels=200", input, output}, 0, ""},
        {{"filter", input, output, "--max-pixels", "199"}, 1, "larger than the limit of 199 pixels"},
        {{"filter", "--max-pixels", "199", input, output},
         1,
         "in.bmp: the picture size 20 x 10 (200 pixels) is larger than the limit of 199 pixels "
         "(--max-pixels raises it)"},
        {{"--max-pixels", "199", "filter", input, output}, 1, "larger than the limit of 199 pixels"},
        {{"--max-pixels=200", "filter", input, output}, 0, ""},
        {{"filter", hugePath, output},
         1,
         "larger than the limit of 100000000 pixels (--max-pixels raises it)"},
        {{"filter", "--max-pixels", "100010000", hugePath, output}, 1, "truncated"},
        {{"filter", "--max-pixels", "200", input, output, "resize:20x11"}, 2, "more than the limit of 200"},
        {{"filter", "--max-pixels", "0", input, output}, 2, "--max-pixels 0 is outside 1..4294836225"},
        {{"filter", "--max-pixels", "lots", input, output}, 2, "\"lots\" is not a whole number"},
        {{"--max-pixels", "99999999999", "filter", input, output}, 2, "outside"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments)
            shown += " " + a;
        SCOPED_TRACE(shown);
        // Removed before each run, so that its presence afterwards speaks for this run alone and
        // no row needs --overwrite.
        std::filesystem::remove(output);
        const Result result = run(c.arguments);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.err.find(c.fragment), std::string::npos) << result.err;
        EXPECT_EQ(std::filesystem::exists(output), c.status == 0);
    }
    // A side beyond what any picture may have is no limit an option raises: no hint that one does.
    Bytes wide = encodeBmp(test::photoLikePicture(4, 4, 1));
    // Bytes 70 11 01 make 0x11170 = 70000, and the height is 1. At 70000 pixels the picture is far
    // below the default limit, so only the length of its side can be the reason for refusing it.
    wide[18] = 0x70, wide[19] = 0x11, wide[20] = 0x01, wide[22] = 1;  // 70000 x 1
    const std::string widePath = file("wide.bmp");
    std::ofstream(widePath, std::ios::binary)
        .write(reinterpret_cast<const char*>(wide.data()), static_cast<std::streamsize>(wide.size()));
    for (const char* command : {"filter", "draw"}) {
        SCOPED_TRACE(command);
        // The command is compared as a std::string because comparing two character pointers would
        // compare addresses. The two commands take their output differently, filter by position
        // and draw after -o.
        const Result result = command == std::string("filter") ? run({"filter", widePath, output})
                                                               : run({"draw", widePath, "-o", output});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("70000 x 1 is larger than the 65535 pixels a side"), std::string::npos)
            << result.err;
        EXPECT_EQ(result.err.find("--max-pixels"), std::string::npos) << result.err;
    }
}

// Devices and control characters: an endless input is refused after its first bytes, and names and
// file contents reach the terminal escaped.
TEST_F(CliFilter, EndlessInputsAreRefusedAndControlCharactersAreEscaped) {
    // This device never reaches an end, so a tool that read its input whole before looking at it
    // would not return from this run.
    Result result = run({"filter", "/dev/zero", file("out.bmp")});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("/dev/zero: not a " + readableFormatNamesText() + " picture"),
              std::string::npos)
        << result.err;

    // No such file is created: the run fails on opening it, and the message has to repeat the
    // name. It holds an escape character, a line break and a bell.
    const std::string hostile = file("a\x1b[31mred\nline\x07.bmp");
    result = run({"filter", hostile, file("out.bmp")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find('\x07'), std::string::npos) << result.err;
    // The doubled backslashes stand for single ones in the output: the escape character must
    // appear as the four visible characters \x1b and the line break as \n.
    EXPECT_NE(result.err.find("a\\x1b[31mred\\nline\\x07.bmp"), std::string::npos) << result.err;
    // Exactly one line break, the one ending the message, shows that the break inside the name did
    // not split it in two.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
}

// Returns the names directly inside the folder, hidden ones included, in byte order. The fixed
// order lets callers compare whole lists, and a name starting with a dot comes before those
// starting with a letter.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A signal at each moment of a write (the new bytes written but not on disk, the complete file about
// to be named, about to replace the old one), with and without unnamed temporary files: the old file
// stays whole and nothing is left beside it, for every signal that ends a process and that a handler
// can see (interrupt, termination, a closed terminal, quit, a closed pipe). Only SIGKILL, which no
// handler sees, may leave the hidden temporary file once it has a name; that file is then complete,
// as the documentation says.
TEST_F(CliFilter, AnInterruptedWriteLeavesTheOldFileOrTheNewOneAndNothingElse) {
    // Resource limits pass to child processes, so setting this one here covers each run the test
    // starts.
    const rlimit noCoreFiles{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCoreFiles);  // a stop by SIGQUIT writes no core file
    const Bitmap photo = test::randomPicture(300, 200, 8);
    const std::string input = writePicture("in.bmp", photo);
    const std::string output = file("out.bmp");
    const Bytes old = encodeBmp(test::randomPicture(3, 3, 3));
    // The output of these runs is kept in a folder of its own, because the test counts every name
    // beside the picture and two log files there would upset the numbers.
    const test::TempFolder logs("gr-cli-logs");
    struct Moment {
        std::string point;
        bool namedTemporary;
        bool named;  // a temporary file of the output's folder has a name at that moment
    };
    // Without a name at first, the file passes fsync, gets its name by link and replaces the old
    // one by rename, so only the last stop finds a name. With a named temporary file there is no
    // link step, and the name is there at both stops.
    const std::vector<Moment> moments = {
        {"fsync", false, false}, {"link", false, false}, {"rename", false, true},
        {"fsync", true, true},   {"rename", true, true},
    };
    const std::vector<std::string> expected = {"in.bmp", "out.bmp"};
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGKILL}) {
        for (const Moment& moment : moments) {
            SCOPED_TRACE(std::string(strsignal(signal)) + " at " + moment.point +
                         (moment.namedTemporary ? " without unnamed files" : ""));
            // The old file is written anew for each round, so a round that replaced it by mistake
            // does not spoil those that follow.
            std::ofstream(output, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(old.data()), static_cast<std::streamsize>(old.size()));
            // Inside this loop run is the stopped process and hides the fixture's run() function.
            test::StoppingRun run(moment.point, moment.namedTemporary,
                                  {"filter", "--overwrite", input, output}, logs.path());
            ASSERT_GT(run.pid(), 0);
            ASSERT_TRUE(run.waitUntilStopped())
                << "the tool ended before it reached " << moment.point << ": " << run.err();
            // Where the write stands: the temporary file has a name exactly when it should.
            const std::vector<std::string> stopped = namesIn(folder());
            // Two names are the input and the old output; a third is the temporary file. This
            // confirms that the stop came at the intended moment before any signal is sent.
            EXPECT_EQ(stopped.size(), moment.named ? 3u : 2u) << ::testing::PrintToString(stopped);
            // To the thread that writes, as a terminal's Ctrl+C reaches the tool's one writing thread.
            ASSERT_GT(run.writingThread(), 0);
            if (signal == SIGKILL) {
                ::kill(run.pid(), SIGKILL);
            } else {
                // A signal sent to the whole process may be taken by any of its threads that does
                // not block it, so this call names the writing thread as well.
                ASSERT_EQ(::syscall(SYS_tgkill, run.pid(), run.writingThread(), signal), 0);
            }
            const int status = run.goOnToTheEnd();
            // The process has to end by the signal itself. A handler that tidied up and then left
            // through an ordinary exit would fail here, since whoever started the tool could not
            // tell that it was interrupted.
            ASSERT_TRUE(WIFSIGNALED(status)) << run.err();
            EXPECT_EQ(WTERMSIG(status), signal);
            // This holds at the rename stop too, because the process is stopped before the
            // replacement and the signal ends it there.
            EXPECT_EQ(readWholeFile(output), old);
            std::vector<std::string> left = namesIn(folder());
            if (signal == SIGKILL && moment.named) {
                ASSERT_EQ(left.size(), 3u);
                // The temporary name starts with a dot and so sorts before in.bmp and out.bmp,
                // which makes it the first of the three.
                const std::string temporary = left.front();
                EXPECT_EQ(temporary.rfind(".graphitorium-", 0), 0u) << temporary;
                EXPECT_EQ(test::firstDifference(photo, readPictureFile(file(temporary))), "")
                    << "the file left behind is not the complete new one";
                // Removed so that the check below and the next round start from the input and the
                // output alone.
                std::filesystem::remove(file(temporary));
                left = namesIn(folder());
            }
            EXPECT_EQ(left, expected);
        }
    }
    // Not stopped: the new file, complete, and nothing beside it.
    for (const bool namedTemporary : {false, true}) {
        // The word never matches none of the stops used above, so the run goes through to its end.
        // It shows that the same setup replaces the old file when nothing interrupts it.
        test::StoppingRun run("never", namedTemporary, {"filter", "--overwrite", input, output}, logs.path());
        ASSERT_GT(run.pid(), 0);
        const int status = run.goOnToTheEnd();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.err();
        EXPECT_EQ(test::firstDifference(photo, readPictureFile(output)), "");
        EXPECT_EQ(namesIn(folder()), expected);
    }
}

// Two runs without --overwrite write the same OUTPUT at once: the first to give its file the name
// keeps it, and the other reports the file as existing instead of replacing it. The one run is held
// just before it names its file while the other writes (filter and draw, with and without unnamed
// temporary files).
TEST_F(CliFilter, OfTwoRunsWritingOneOutputTheLaterReplacesNothing) {
    const std::string input = writePicture("in.bmp", test::photoLikePicture(40, 30, 2));
    const std::string output = file("race.png");
    const test::TempFolder logs("gr-cli-logs");
    // The held run and the other one make different pictures for the same output, so the bytes on
    // disk tell whose file stayed.
    struct Case {
        std::vector<std::string> held;
        std::vector<std::string> other;  // a different picture to the same OUTPUT
        int status;                      // the held run's
        std::string message;
    };
    // The two commands report the same event differently: filter fails with 1 because its only
    // output was not written, while draw counts the file as skipped and ends with 0.
    const std::vector<Case> cases = {
        {{"filter", input, output, "soften"},
         {"filter", input, output, "sharpen"},
         1,
         output + ": exists; nothing was written (--overwrite replaces it)"},
        {{"draw", input, "-o", output, "--frame", "none"},
         {"draw", input, "-o", output, "--frame", "none", "--style", "ink"},
         0,
         output + ": exists; skipped (--overwrite replaces it)"},
    };
    for (const Case& c : cases) {
        for (const bool namedTemporary : {false, true}) {
            SCOPED_TRACE(c.held.front() + (namedTemporary ? " without unnamed files" : ""));
            // The output must be absent when the held run starts; otherwise it could refuse at
            // once and never reach the moment of naming its file.
            std::filesystem::remove(output);
            // The stop is at the call that gives the file its final name: link for an unnamed
            // temporary file, rename for a named one. Any check for an existing output made
            // earlier is already past, so only this last step can still notice the other run's
            // file.
            test::StoppingRun held(namedTemporary ? "rename" : "link", namedTemporary, c.held, logs.path());
            ASSERT_TRUE(held.waitUntilStopped()) << held.err();
            const std::vector<std::string>& other = c.other;
            // This is the fixture's run(), which waits for the tool to end, so the other file is
            // complete before the held run goes on.
            ASSERT_EQ(run(other).status, 0);
            const Bytes first = readWholeFile(output);
            const int status = held.goOnToTheEnd();
            ASSERT_TRUE(WIFEXITED(status)) << held.err();
            EXPECT_EQ(WEXITSTATUS(status), c.status) << held.err();
            EXPECT_NE(held.err().find(c.message), std::string::npos) << held.err();
            // The bytes must still be those of the run that finished first.
            EXPECT_EQ(readWholeFile(output), first);
            // The held run's temporary file has to be gone as well. The two text files come from
            // the fixture's run(), while the held run keeps its own in the separate log folder.
            EXPECT_EQ(namesIn(folder()),
                      (std::vector<std::string>{"in.bmp", "race.png", "stderr.txt", "stdout.txt"}));
        }
    }
}

}  // namespace
}  // namespace gr
