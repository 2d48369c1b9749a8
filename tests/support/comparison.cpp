/*
 * Names test pictures by size and kind and builds the lists over the awkward sizes, with seeds
 * either repeated for every size or counted up.
 */
#include "support/comparison.h"

namespace gr::test {

TestPicture namedPicture(Bitmap picture, const std::string& kind) {
    // The size is read here, before the picture is moved into the result; a 7 by 70 picture of
    // kind "random" becomes "7x70 random".
    std::string name = std::to_string(picture.width()) + "x" + std::to_string(picture.height()) + " " + kind;
    return {std::move(name), std::move(picture)};
}

std::vector<TestPicture> awkwardPictures(PictureSeeds seeds) {
    std::vector<TestPicture> pictures;
    for (const Size& size : awkwardSizes()) {
        if (seeds.random)
            pictures.push_back(namedPicture(randomPicture(size.width, size.height, *seeds.random), "random"));
        if (seeds.photoLike) {
            pictures.push_back(
                namedPicture(photoLikePicture(size.width, size.height, *seeds.photoLike), "photo-like"));
        }
    }
    return pictures;
}

std::vector<TestPicture> awkwardPicturesCountingSeeds(std::uint32_t& seed) {
    std::vector<TestPicture> pictures;
    for (const Size& size : awkwardSizes()) {
        // Two seeds go to each size: starting at 10, the first size takes 10 and 11, the second 12
        // and 13.
        pictures.push_back(namedPicture(randomPicture(size.width, size.height, seed++), "random"));
        pictures.push_back(namedPicture(photoLikePicture(size.width, size.height, seed++), "photo-like"));
    }
    return pictures;
}

}  // namespace gr::test
