#pragma once
// JPEG photos with EXIF data written by libexif (date, camera, author, copyright, orientation, a GPS
// position, a thumbnail), and what a file's EXIF data say, for the tests of metadata carried into
// drawings.

#include <libexif/exif-data.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/codecs/photo_metadata.h"

namespace gr::exif_test {

using Bytes = std::vector<unsigned char>;

inline void addAscii(ExifContent* ifd, ExifTag tag, const std::string& text) {
    ExifEntry* entry = exif_entry_new();
    entry->tag = tag;
    entry->format = EXIF_FORMAT_ASCII;
    entry->components = text.size() + 1;
    entry->size = static_cast<unsigned int>(text.size() + 1);
    entry->data = static_cast<unsigned char*>(std::malloc(entry->size));
    std::memcpy(entry->data, text.c_str(), entry->size);
    exif_content_add_entry(ifd, entry);
    exif_entry_unref(entry);
}

// The photo's JPEG bytes with an EXIF segment first: the fields the tests look for, orientation,
// a GPS latitude and a thumbnail (the bytes of any small JPEG).
inline Bytes withExif(const Bytes& jpeg, int orientation, const Bytes& thumbnail) {
    ExifData* data = exif_data_new();
    exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
    addAscii(data->ifd[EXIF_IFD_0], EXIF_TAG_MAKE, "Graphitorium Optics");
    addAscii(data->ifd[EXIF_IFD_0], EXIF_TAG_MODEL, "Sketchcam 3");
    addAscii(data->ifd[EXIF_IFD_0], EXIF_TAG_ARTIST, "Ada Example");
    addAscii(data->ifd[EXIF_IFD_0], EXIF_TAG_COPYRIGHT, "(c) 2026 Ada Example");
    addAscii(data->ifd[EXIF_IFD_EXIF], EXIF_TAG_DATE_TIME_ORIGINAL, "2026:05:17 10:30:00");
    ExifEntry* turn = exif_entry_new();
    exif_content_add_entry(data->ifd[EXIF_IFD_0], turn);
    exif_entry_initialize(turn, EXIF_TAG_ORIENTATION);
    exif_set_short(turn->data, EXIF_BYTE_ORDER_INTEL, static_cast<ExifShort>(orientation));
    exif_entry_unref(turn);
    addAscii(data->ifd[EXIF_IFD_GPS], static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE_REF), "N");
    ExifEntry* latitude = exif_entry_new();
    latitude->tag = static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE);
    latitude->format = EXIF_FORMAT_RATIONAL;
    latitude->components = 3;
    latitude->size = 24;
    latitude->data = static_cast<unsigned char*>(std::malloc(24));
    for (int i = 0; i < 3; ++i)
        exif_set_rational(latitude->data + 8 * i, EXIF_BYTE_ORDER_INTEL, ExifRational{48u + i, 1});
    exif_content_add_entry(data->ifd[EXIF_IFD_GPS], latitude);
    exif_entry_unref(latitude);
    data->data = static_cast<unsigned char*>(std::malloc(thumbnail.size()));
    std::memcpy(data->data, thumbnail.data(), thumbnail.size());
    data->size = static_cast<unsigned int>(thumbnail.size());

    unsigned char* block = nullptr;
    unsigned int size = 0;
    exif_data_save_data(data, &block, &size);
    exif_data_unref(data);
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.push_back(0xFF);
    out.push_back(0xE1);
    out.push_back(static_cast<unsigned char>((size + 2) >> 8));
    out.push_back(static_cast<unsigned char>(size + 2));
    out.insert(out.end(), block, block + size);
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    std::free(block);
    return out;
}

// What a file's EXIF data say: "make", "model", "artist", "copyright", "date", "orientation" (as
// numbers), "gps" (the count of GPS entries), "thumbnail" (its bytes); empty without EXIF data.
inline std::map<std::string, std::string> exifSummary(const Bytes& file) {
    std::map<std::string, std::string> summary;
    const auto block = jpegExifBlock(file);
    if (block.empty()) return summary;
    ExifData* data = exif_data_new();
    exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data, block.data(), static_cast<unsigned int>(block.size()));
    const auto text = [&](ExifIfd ifd, ExifTag tag) -> std::string {
        ExifEntry* entry = exif_content_get_entry(data->ifd[ifd], tag);
        if (entry == nullptr || entry->data == nullptr) return "";
        return std::string(reinterpret_cast<const char*>(entry->data),
                           strnlen(reinterpret_cast<const char*>(entry->data), entry->size));
    };
    summary["make"] = text(EXIF_IFD_0, EXIF_TAG_MAKE);
    summary["model"] = text(EXIF_IFD_0, EXIF_TAG_MODEL);
    summary["artist"] = text(EXIF_IFD_0, EXIF_TAG_ARTIST);
    summary["copyright"] = text(EXIF_IFD_0, EXIF_TAG_COPYRIGHT);
    summary["date"] = text(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL);
    ExifEntry* turn = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    summary["orientation"] =
        turn == nullptr ? "" : std::to_string(exif_get_short(turn->data, exif_data_get_byte_order(data)));
    summary["gps"] = std::to_string(data->ifd[EXIF_IFD_GPS]->count);
    summary["thumbnail"] = std::to_string(data->size);
    exif_data_unref(data);
    return summary;
}

}  // namespace gr::exif_test
