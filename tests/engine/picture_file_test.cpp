// Picture files by name: the codec chosen by extension or content, pictures too large for memory, and
// writes that go through a temporary file so that no failure leaves a half-written file behind.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/codecs/atomic_write.h"
#include "engine/codecs/picture_file.h"
#include "engine/core/bitmap.h"
#include "support/codec_test_files.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

using namespace codec_test;

// The sanitizers reserve shadow memory far beyond the address-space limit this test sets.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A header within the accepted limits whose picture the machine cannot hold: a message, not an abort.
// The address-space limit makes that reproducible on any machine (not under AddressSanitizer, which
// reserves more address space than any such limit allows).
TEST(PictureFiles, PicturesTooLargeForMemoryAreErrors) {
    const ScopedPixelLimit raised(kLargestMaxPicturePixels);
    BmpFile file = validRunLengthFile();
    file.width = 65535;
    file.height = 16383;  // 3 GB of picture, with line ends enough to be believed
    file.pixels = Bytes(65535 * std::size_t{16383} / 4096 + 2, 0);
    const Bytes bmp = file.bytes();

    // Arithmetic coding, where no data are too few for a picture.
    LibjpegFile small{16, 16, 3, JCS_RGB, JCS_YCbCr, true, std::vector<unsigned char>(16 * 16 * 3, 90)};
    small.arithmetic = true;
    Bytes jpeg = small.encode();
    const std::size_t sof = findMarker(jpeg, 0xC9);
    ASSERT_NE(sof, std::string::npos);
    jpeg[sof + 5] = 0x3F;  // 16383 rows
    jpeg[sof + 6] = 0xFF;
    jpeg[sof + 7] = 0xFF;  // 65500 columns
    jpeg[sof + 8] = 0xDC;

    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &previous), 0);
    rlimit limited = previous;
    limited.rlim_cur = std::min(previous.rlim_max, rlim_t{2} << 30);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
    auto bmpError = [&] { decodeBmp(bmp, "huge.bmp"); };
    auto jpegError = [&] { decodeJpeg(jpeg, "huge.jpg"); };
    expectFileError(bmpError, "huge.bmp", "not enough memory");
    expectFileError(jpegError, "huge.jpg", "not enough memory");
    ASSERT_EQ(setrlimit(RLIMIT_AS, &previous), 0);
}
#endif

// ---------------------------------------------------------------------------------------------
// Files by name

TEST(PictureFiles, ExtensionsAreTheLastComponentsLowerCased) {
    EXPECT_EQ(lowerCaseExtension("/photos/Cat.JPEG"), ".jpeg");
    EXPECT_EQ(lowerCaseExtension("a.b/c"), "");
    EXPECT_EQ(lowerCaseExtension("archive.tar.BMP"), ".bmp");
    EXPECT_EQ(lowerCaseExtension("noextension"), "");
    EXPECT_EQ(pictureFormatFromExtension("x.JPG"), PictureFormat::Jpeg);
    EXPECT_EQ(pictureFormatFromExtension("x.jpeg"), PictureFormat::Jpeg);
    EXPECT_EQ(pictureFormatFromExtension("x.Bmp"), PictureFormat::Bmp);
    EXPECT_EQ(pictureFormatFromExtension("x.png"), PictureFormat::Png);
    EXPECT_EQ(pictureFormatFromExtension("x.TIF"), PictureFormat::Tiff);
    EXPECT_EQ(pictureFormatFromExtension("x.tiff"), PictureFormat::Tiff);
    EXPECT_EQ(pictureFormatFromExtension("x.WebP"), PictureFormat::Webp);
    EXPECT_EQ(pictureFormatFromExtension("x.gif"), PictureFormat::Unknown);
    EXPECT_EQ(pictureFormatFromExtension("x.jpg.txt"), PictureFormat::Unknown);
}

TEST(PictureFiles, ADrawingIsNamedAfterItsPhotosFileName) {
    struct Case {
        const char* photo;
        const char* drawing;
    };
    for (const Case& c :
         {Case{"/photos/cat.jpg", "Graphitorium - cat.jpg"}, Case{"cat.JPG", "Graphitorium - cat.JPG"},
          Case{"a.b/c.d/dog.bmp", "Graphitorium - dog.bmp"},
          Case{"noextension", "Graphitorium - noextension"},
          Case{"../x y/été.jpeg", "Graphitorium - été.jpeg"}}) {
        EXPECT_EQ(drawingFileName(c.photo), c.drawing) << c.photo;
        EXPECT_EQ(drawingFileName(c.photo, kDrawingNamePattern, "ink"), c.drawing) << c.photo;
    }
}

// The rule as a pattern: every token, names without an extension or with a leading dot, and the
// patterns and names that are refused with the reason.
TEST(PictureFiles, DrawingNamePatternsGiveNamesInsideTheFolderOrSayWhyNot) {
    enum Kind { Named, PatternWrong, NameWrong };
    struct Case {
        const char* photo;
        const char* pattern;
        const char* result;  // the name, or a part of the problem
        Kind kind;
    };
    const Case cases[] = {
        {"/p/cat.jpg", "{stem} - {style}", "cat - ink", Named},
        {"/p/cat.tar.PNG", "{stem}|{ext}|{name}", "cat.tar|PNG|cat.tar.PNG", Named},
        {"/p/noext", "[{stem}][{ext}]", "[noext][]", Named},
        {"/p/.hidden", "[{stem}][{ext}]", "[.hidden][]", Named},
        {"/p/.hidden.jpg", "[{stem}][{ext}]", "[.hidden][jpg]", Named},
        {"/p/cat.", "{stem}{ext}", "cat", Named},
        {"été.jpeg", "dessin {name}", "dessin été.jpeg", Named},
        {"/p/cat.jpg", "{stem} {stem}", "cat cat", Named},
        {"/p/cat.jpg", "{nom}", "unknown token {nom}", PatternWrong},
        {"/p/cat.jpg", "{}", "unknown token {}", PatternWrong},
        {"/p/cat.jpg", "{name", "a \"{\" without its \"}\" at character 1", PatternWrong},
        {"/p/cat.jpg", "a{b{name}", "a \"{\" without its \"}\" at character 2", PatternWrong},
        {"/p/cat.jpg", "x}", "a \"}\" without its \"{\" at character 2", PatternWrong},
        {"/p/cat.jpg", "sub/{name}", "a \"/\"", PatternWrong},
        {"/p/cat.jpg", "", "the pattern is empty", PatternWrong},
        {"/p/cat.jpg", ".", "the name is \".\" for \"/p/cat.jpg\"", NameWrong},
        {"/p/cat.jpg", "..", "the name is \"..\"", NameWrong},
        {"/p/noext", "{ext}", "the name is empty for \"/p/noext\"", NameWrong},
        {"/p/..", "{name}", "the name is \"..\"", NameWrong},
        {"/p/cat.jpg", "{style}", "the name is empty", NameWrong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.photo) + " " + c.pattern);
        EXPECT_EQ(drawingNamePatternProblem(c.pattern).empty(), c.kind != PatternWrong);
        try {
            const std::string name = drawingFileName(c.photo, c.pattern, c.kind == Named ? "ink" : "");
            EXPECT_EQ(c.kind, Named) << name;
            EXPECT_EQ(name, c.result);
        } catch (const std::invalid_argument& problem) {
            EXPECT_NE(c.kind, Named) << problem.what();
            EXPECT_NE(std::string(problem.what()).find(c.result), std::string::npos) << problem.what();
        }
    }
}

TEST(PictureFiles, ReadsByContentWhateverTheName) {
    TempFolder folder;
    const Bitmap picture = test::photoLikePicture(30, 20, 6);
    const Bytes jpeg = encodeJpeg(picture);
    const Bytes bmp = encodeBmp(picture);
    const Bitmap fromJpeg = decodeJpeg(jpeg, "x");

    writeBytes(folder.file("upper.JPEG"), jpeg);
    EXPECT_EQ(readPictureFile(folder.file("upper.JPEG")), fromJpeg);
    writeBytes(folder.file("plain.bmp"), bmp);
    EXPECT_EQ(readPictureFile(folder.file("plain.bmp")), picture);
    writeBytes(folder.file("jpeg.dat"), jpeg);
    EXPECT_EQ(readPictureFile(folder.file("jpeg.dat")), fromJpeg);
    writeBytes(folder.file("bitmap"), bmp);
    EXPECT_EQ(readPictureFile(folder.file("bitmap")), picture);

    // The content decides, whatever the name says: a BMP named .jpg is read as the BMP it is, and
    // bytes no reader recognises get the message of the reader the extension names.
    writeBytes(folder.file("liar.jpg"), bmp);
    EXPECT_EQ(readPictureFile(folder.file("liar.jpg")), picture);
    writeBytes(folder.file("damaged.jpg"), Bytes{'x', 'y', 'z', 0xD8, 0xFF});
    expectFileError([&] { readPictureFile(folder.file("damaged.jpg")); }, "damaged.jpg", "JPEG");
    writeBytes(folder.file("notes.txt"), Bytes{'h', 'e', 'l', 'l', 'o'});
    expectFileError([&] { readPictureFile(folder.file("notes.txt")); }, "notes.txt",
                    "not a " + readableFormatNamesText());
    writeBytes(folder.file("empty.bmp"), Bytes{});
    expectFileError([&] { readPictureFile(folder.file("empty.bmp")); }, "empty.bmp", "empty");
    expectFileError([&] { readPictureFile(folder.file("missing.jpg")); }, "missing.jpg", "No such file");
    std::filesystem::create_directory(folder.file("folder.jpg"));
    expectFileError([&] { readPictureFile(folder.file("folder.jpg")); }, "folder.jpg", "folder");
}

TEST(PictureFiles, WritesByExtensionThroughATemporaryFileThatNeverStays) {
    TempFolder folder;
    const Bitmap picture = test::photoLikePicture(17, 11, 7);
    writePictureFile(picture, folder.file("out.bmp"));
    writePictureFile(picture, folder.file("out.JPEG"));
    EXPECT_EQ(fileBytes(folder.file("out.bmp")), encodeBmp(picture));
    EXPECT_EQ(fileBytes(folder.file("out.JPEG")), encodeJpeg(picture, 90));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"out.JPEG", "out.bmp"}));

    // Replacing keeps the old file's permissions; a link is followed, not replaced.
    ::chmod(folder.file("out.bmp").c_str(), 0640);
    writePictureFile(test::randomPicture(3, 3, 1), folder.file("out.bmp"));
    struct stat info {};
    ASSERT_EQ(::stat(folder.file("out.bmp").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    std::filesystem::create_symlink("out.bmp", folder.file("link.bmp"));
    writePictureFile(picture, folder.file("link.bmp"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("link.bmp")));
    EXPECT_EQ(readPictureFile(folder.file("out.bmp")), picture);

    expectFileError([&] { writePictureFile(picture, folder.file("out.gif")); }, "out.gif", "\".gif\"");
    expectFileError([&] { writePictureFile(Bitmap(), folder.file("empty.bmp")); }, "empty.bmp", "no pixels");
    expectFileError([&] { writePictureFile(picture, folder.file("no/such/folder.bmp")); }, "folder.bmp",
                    "No such file");
    std::filesystem::create_directory(folder.file("dir.bmp"));
    expectFileError([&] { writePictureFile(picture, folder.file("dir.bmp")); }, "dir.bmp", "folder");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"dir.bmp", "link.bmp", "out.JPEG", "out.bmp"}));
}

// A write that fails half way (here: the file-size limit) leaves the old file as it was and no
// temporary behind.
TEST(PictureFiles, AFailedWriteLeavesTheOldFileWhole) {
    TempFolder folder;
    const std::string path = folder.file("keep.bmp");
    const Bitmap old = test::randomPicture(4, 4, 1);
    writePictureFile(old, path);
    const Bytes before = fileBytes(path);

    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    limited.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    auto bigWrite = [&] { writePictureFile(test::randomPicture(100, 100, 2), path); };
    expectFileError(bigWrite, "keep.bmp", "cannot write");
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &previous), 0);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"keep.bmp"});
}

// A picture file is read no further than a picture within the pixel limit can take, and a file that
// does not start as its kind must is refused after its first bytes: an endless device is refused at
// once, not read until memory runs out.
TEST(PictureFiles, ReadingIsCappedAndEndlessFilesAreRefusedAtOnce) {
    TempFolder folder;
    std::filesystem::create_symlink("/dev/zero", folder.file("zero.jpg"));
    std::filesystem::create_symlink("/dev/zero", folder.file("zero.bmp"));
    expectFileError([&] { readPictureFile("/dev/zero"); }, "/dev/zero",
                    "not a " + readableFormatNamesText() + " picture");
    expectFileError([&] { readPictureFile(folder.file("zero.jpg")); }, "zero.jpg", "Not a JPEG file");
    expectFileError([&] { readPictureFile(folder.file("zero.bmp")); }, "zero.bmp", "not a BMP file");
    expectFileError([&] { readWholeFile("/dev/zero", 100000); }, "/dev/zero", "larger than 97 KiB");

    // A file larger than the limit allows is refused by its size, before it is read.
    const std::string big = folder.file("big.jpg");
    writeBytes(big, encodeJpeg(test::photoLikePicture(8, 8, 1)));
    {
        const ScopedPixelLimit small(1000);
        std::filesystem::resize_file(big, maxPictureFileBytes() + 1);  // sparse: costs no disk
        expectFileError([&] { readPictureFile(big); }, "big.jpg",
                        "more than a picture of at most 1000 pixels");
        std::filesystem::resize_file(big, maxPictureFileBytes());
        EXPECT_EQ(readPictureFile(big).width(), 8);  // at the cap: read (what follows the picture is ignored)
    }
}

// Writes go to a file of no name, linked in only when complete; where that is impossible, to a hidden
// named file. Either way the target ends up whole and nothing stays beside it.
TEST(PictureFiles, AtomicWritesLeaveNothingBesideTheTarget) {
    TempFolder folder;
    const Bytes first(100000, 7);
    const Bytes second(3000, 9);
    for (TemporaryFile kind : {TemporaryFile::Unnamed, TemporaryFile::Named}) {
        writeFileAtomically(folder.file("t.bin"), first, kind);
        EXPECT_EQ(fileBytes(folder.file("t.bin")), first);
        ::chmod(folder.file("t.bin").c_str(), 0604);
        writeFileAtomically(folder.file("t.bin"), second, kind);
        EXPECT_EQ(fileBytes(folder.file("t.bin")), second);
        struct stat info {};
        ASSERT_EQ(::stat(folder.file("t.bin").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0604u);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"t.bin"});
        // Told to keep an existing file: it stays, the write fails as such, and nothing is left. A
        // link to nowhere is a name taken too.
        std::filesystem::create_symlink("nowhere", folder.file("dangling.bin"));
        for (const char* taken : {"t.bin", "dangling.bin"}) {
            EXPECT_THROW(writeFileAtomically(folder.file(taken), first, kind, WhenFileExists::Refuse),
                         FileExistsError)
                << taken;
        }
        EXPECT_EQ(fileBytes(folder.file("t.bin")), second);
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"dangling.bin", "t.bin"}));
        writeFileAtomically(folder.file("new.bin"), first, kind, WhenFileExists::Refuse);
        EXPECT_EQ(fileBytes(folder.file("new.bin")), first);
        for (const char* name : {"t.bin", "dangling.bin", "new.bin"})
            std::filesystem::remove(folder.file(name));
    }
}

// A named temporary file is removed when a signal that ends a process stops it (interrupt,
// termination, a closed terminal, quit, a closed pipe), which then ends by the signal as it would
// have; a handler installed before ours still runs, and an ignored signal stays ignored. Run in a
// child process each, so the test's own process keeps its signals.
TEST(PictureFiles, ATemporaryFileIsRemovedWhenTheProcessIsStopped) {
    TempFolder folder;
    const rlimit noCoreFiles{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCoreFiles);  // SIGQUIT's usual course writes no core file
    struct Case {
        int signal;
        bool ignored;
    };
    for (const Case c : {Case{SIGINT, false}, Case{SIGTERM, false}, Case{SIGHUP, false}, Case{SIGQUIT, false},
                         Case{SIGPIPE, false}, Case{SIGTERM, true}, Case{SIGPIPE, true}}) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.ignored ? ", ignored" : ""));
        const std::string temporary = folder.file(".graphitorium-test.tmp");
        writeBytes(temporary, Bytes(10, 1));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (c.ignored) std::signal(c.signal, SIG_IGN);
            const TemporaryFileGuard guard(temporary);
            ::raise(c.signal);
            ::_exit(42);  // reached only when the signal is ignored
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (c.ignored) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 42);
            EXPECT_TRUE(std::filesystem::exists(temporary));
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
            EXPECT_FALSE(std::filesystem::exists(temporary));
        }
        std::filesystem::remove(temporary);
    }
}

}  // namespace
}  // namespace gr
