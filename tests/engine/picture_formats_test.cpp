// The table of formats and what is read from it: the extension map, the writable formats, the
// dialogs' filters, the drawing-name rules, and the files outside the code that list formats (the menu
// entry, the AppStream metadata), which must say what the table says. (The manual pages are made from
// the table at build time.)

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/codecs/picture_file.h"
#include "engine/codecs/picture_formats.h"

namespace gr {
namespace {

// Reads a file named by its path below GR_SOURCE_DIR. A file that does not open is recorded as a
// failure with its path, but the test goes on with empty text, so callers must cope with finding
// nothing in it.
std::string sourceFile(const std::string& path) {
    std::ifstream in(std::string(GR_SOURCE_DIR) + "/" + path);
    EXPECT_TRUE(in.good()) << path;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Changes only the ASCII letters a to z, whatever the locale; digits, dots and other bytes pass
// through, so ".jpg" becomes ".JPG".
std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

TEST(PictureFormats, EveryExtensionOfTheTableMapsBackToItsFormatInAnyCase) {
    // Kept across the whole table, so an extension claimed by two different formats fails just as
    // one listed twice under the same format does.
    std::set<std::string> seen;
    for (const PictureFormatInfo& info : pictureFormats()) {
        SCOPED_TRACE(std::string(info.name));
        // Compares addresses: the lookup must hand back the table's own entry, not an equal copy.
        EXPECT_EQ(pictureFormatInfo(info.format), &info);
        // An entry without extensions would run the inner loop zero times and pass unchecked, so
        // it stops the test here.
        ASSERT_FALSE(info.extensions.empty());
        ASSERT_FALSE(info.mimeTypes.empty());
        for (std::string_view extension : info.extensions) {
            EXPECT_TRUE(seen.insert(std::string(extension)).second) << "twice: " << extension;
            // For ".jpg" the two names are "/photos/a.jpg" and "b.JPG": one with a directory in
            // front, one bare and in capitals.
            std::string lower = "/photos/a";
            std::string capitals = "b";
            lower.append(extension);
            capitals.append(upper(extension));
            for (const std::string& name : {lower, capitals}) {
                EXPECT_EQ(pictureFormatFromExtension(name), info.format) << name;
                EXPECT_TRUE(hasPictureExtension(name));
                EXPECT_EQ(hasWritableExtension(name), info.writable);
                // An empty problem text means the name can be written, so it must be empty exactly
                // for the writable formats.
                EXPECT_EQ(unwritableNameProblem(name).empty(), info.writable);
            }
        }
    }
    EXPECT_EQ(pictureFormatInfo(PictureFormat::Unknown), nullptr);
    // Only the end of the last path component counts: ".jpg" in the middle of a name or in a
    // directory's name does not make a picture.
    for (const char* name : {"x.gif", "x.jpg.txt", "photos.jpg/x", "x", ".hidden"})
        EXPECT_FALSE(hasPictureExtension(name)) << name;
}

TEST(PictureFormats, WhatIsWrittenAndReadIsListedFromTheTable) {
    // Compared as vectors, so the order matters as well as the members; the texts below follow the
    // same order.
    EXPECT_EQ(writablePictureFormats(),
              (std::vector<PictureFormat>{PictureFormat::Jpeg, PictureFormat::Png, PictureFormat::Tiff,
                                          PictureFormat::Webp, PictureFormat::Bmp}));
    EXPECT_EQ(readablePictureFormats().size(), pictureFormats().size());
    EXPECT_EQ(writableExtensionsText(), ".jpg, .jpeg, .png, .tif, .tiff, .webp or .bmp");
    EXPECT_EQ(readableFormatNamesText(), "JPEG, PNG, TIFF, WebP, BMP, HEIC, AVIF or JPEG XL");
    EXPECT_EQ(writableFormatsText(),
              "JPEG (.jpg, .jpeg), PNG (.png), TIFF (.tif, .tiff), WebP (.webp) or BMP (.bmp)");
    // A name can be refused in two ways: the format is known but only read, as here, or the
    // extension is not in the table at all, as with ".gif" next.
    EXPECT_EQ(unwritableNameProblem("a.heic"),
              "HEIC pictures are read but not written (use .jpg, .jpeg, .png, .tif, .tiff, .webp or .bmp)");
    EXPECT_EQ(unwritableNameProblem("a.gif"),
              "cannot tell the picture type from the extension \".gif\" (use .jpg, .jpeg, .png, .tif, .tiff, "
              ".webp or .bmp)");
    const PictureFormat some[] = {PictureFormat::Jpeg, PictureFormat::Heif};
    // Each format brings all its extensions, so Heif gives both .heic and .heif. The part before
    // the bar is in lower case with commas, the part after it in capitals with semicolons.
    EXPECT_EQ(dialogFilterText("Image files", some),
              "Image files (*.jpg, *.jpeg, *.heic, *.heif)|*.JPG;*.JPEG;*.HEIC;*.HEIF");
}

TEST(PictureFormats, TheDrawingNameRules) {
    struct Case {
        const char* typed;
        PictureFormat format;
        const char* written;
    };
    // The save dialog's: JPEG wants exactly ".jpg"; the others keep one of their own extensions.
    for (const Case& c :
         {Case{"sketch", PictureFormat::Jpeg, "sketch.jpg"},
          Case{"sketch.jpg", PictureFormat::Jpeg, "sketch.jpg"},
          Case{"sketch.JPG", PictureFormat::Jpeg, "sketch.JPG.jpg"},
          Case{"sketch.jpeg", PictureFormat::Jpeg, "sketch.jpeg.jpg"}, Case{"a", PictureFormat::Png, "a.png"},
          Case{"a.PNG", PictureFormat::Png, "a.PNG"}, Case{"a.jpg", PictureFormat::Png, "a.jpg.png"},
          Case{"a.TIFF", PictureFormat::Tiff, "a.TIFF"}, Case{"a", PictureFormat::Tiff, "a.tif"},
          Case{"a", PictureFormat::Bmp, "a.bmp"}, Case{"a", PictureFormat::Heif, "a.jpg"}}) {
        // The JPEG match is case-sensitive, so "sketch.JPG" gains a second extension, while
        // "a.PNG" and "a.TIFF" stay as typed. A bare TIFF name gets ".tif", and Heif, which is not
        // written, falls back to ".jpg".
        EXPECT_EQ(withSaveFormatExtension(c.typed, c.format), c.written) << c.typed;
    }
    // The batch window's and the command line's, whose drawings are JPEG files whatever the photo.
    for (const auto& [name, written] :
         {std::pair{"Graphitorium - cat.jpg", "Graphitorium - cat.jpg"},
          std::pair{"Graphitorium - IMG_1.JPEG", "Graphitorium - IMG_1.JPEG"},
          std::pair{"Graphitorium - cat.bmp", "Graphitorium - cat.bmp.jpg"},
          std::pair{"Graphitorium - IMG_2.HEIC", "Graphitorium - IMG_2.HEIC.jpg"},
          std::pair{"Graphitorium - notes", "Graphitorium - notes.jpg"}}) {
        // Unlike the save dialog's rule, this one keeps ".JPEG" as it is.
        EXPECT_EQ(withJpegFileExtension(name), written);
    }
    // The directory is dropped and the photo's own extension stays in the drawing's name, so
    // ".jpg" is added after ".heic".
    EXPECT_EQ(withJpegFileExtension(drawingFileName("/phone/IMG_0042.heic")),
              "Graphitorium - IMG_0042.heic.jpg");
}

// Every MIME type the table reads, and the parameter files' own.
std::set<std::string> expectedMimeTypes() {
    std::set<std::string> types = {"application/x-graphitorium-parameters"};
    for (const PictureFormatInfo& info : pictureFormats())
        for (std::string_view type : info.mimeTypes)
            types.emplace(type);
    return types;
}

TEST(PictureFormats, TheMenuEntryAndTheAppStreamMetadataOfferWhatTheTableReads) {
    const std::string desktop = sourceFile("resources/desktop/io.github.graphitorium.Graphitorium.desktop");
    // The leading newline ties the key to the start of a line, so the same letters inside another
    // line are not taken for it.
    const std::size_t key = desktop.find("\nMimeType=");
    ASSERT_NE(key, std::string::npos);
    const std::size_t start = key + std::string("\nMimeType=").size();
    std::set<std::string> listed;
    std::stringstream types(desktop.substr(start, desktop.find('\n', start) - start));
    for (std::string type; std::getline(types, type, ';');) {
        // Two semicolons in a row give an empty piece, which is not a type; the one that closes
        // the list gives none.
        if (!type.empty()) {
            EXPECT_TRUE(listed.insert(type).second) << "twice: " << type;
        }
    }
    // Set equality works both ways: a type missing from the menu entry fails, and so does one the
    // table does not read.
    EXPECT_EQ(listed, expectedMimeTypes());

    const std::string metainfo =
        sourceFile("resources/desktop/io.github.graphitorium.Graphitorium.metainfo.xml.in");
    std::set<std::string> provided;
    const std::string open = "<mediatype>", close = "</mediatype>";
    // Searching again from one character past the last tag found makes the loop move on to the
    // next one.
    for (std::size_t at = metainfo.find(open); at != std::string::npos; at = metainfo.find(open, at + 1)) {
        const std::size_t begin = at + open.size();
        provided.insert(metainfo.substr(begin, metainfo.find(close, begin) - begin));
    }
    EXPECT_EQ(provided, expectedMimeTypes());
}

}  // namespace
}  // namespace gr
