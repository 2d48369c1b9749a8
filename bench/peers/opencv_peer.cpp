// A small stand-alone program that runs one OpenCV filter on a JPEG and writes a JPEG of quality 90, so
// bench/compare can time it as a whole process beside graphitorium-cli. Built by bench/compare only when
// OpenCV is installed; not part of the project's build.
#include <cstdio>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: opencv_peer pencil|stylization|median7 INPUT.jpg OUTPUT.jpg\n");
        return 2;
    }
    const cv::Mat input = cv::imread(argv[2], cv::IMREAD_COLOR);
    if (input.empty()) {
        std::fprintf(stderr, "opencv_peer: cannot read %s\n", argv[2]);
        return 1;
    }
    cv::Mat output;
    if (std::strcmp(argv[1], "pencil") == 0) {
        cv::Mat grey;
        cv::pencilSketch(input, grey, output);
    } else if (std::strcmp(argv[1], "stylization") == 0) {
        cv::stylization(input, output);
    } else if (std::strcmp(argv[1], "median7") == 0) {
        cv::medianBlur(input, output, 7);
    } else {
        std::fprintf(stderr, "opencv_peer: unknown mode %s\n", argv[1]);
        return 2;
    }
    return cv::imwrite(argv[3], output, {cv::IMWRITE_JPEG_QUALITY, 90}) ? 0 : 1;
}
