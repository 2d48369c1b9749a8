// Failures as data: the command line's words for a kind, with its values in place.

#include <gtest/gtest.h>

#include "engine/codecs/picture_file.h"
#include "engine/core/failure.h"

namespace gr {
namespace {

TEST(Failure, WhatNamesTheSubjectAndPutsTheValuesInTheirPlaces) {
    const PictureFileError error(FailureKind::BmpPaletteCount, "cat.bmp", {"300", "8"});
    EXPECT_STREQ(error.what(), "cat.bmp: the BMP header claims 300 palette colours for 8 bits a pixel");
    EXPECT_EQ(error.failure().kind, FailureKind::BmpPaletteCount);
    EXPECT_EQ(failureValueCount(FailureKind::BmpPaletteCount), 2);
    // A value is put in as it stands, markers and all; a failure without a subject is its text alone.
    EXPECT_EQ(describe(Failure{FailureKind::Truncated, {}, {"%2"}}), "the %2 file is truncated");
    // A message that is not data yet keeps its words.
    EXPECT_STREQ(PictureFileError("x.png: odd").what(), "x.png: odd");
}

}  // namespace
}  // namespace gr
