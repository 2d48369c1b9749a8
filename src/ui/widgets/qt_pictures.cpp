#include "ui/widgets/qt_pictures.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "engine/core/bitmap.h"
#include "engine/core/parallel.h"

namespace gr {

QImage toDisplayImage(const Bitmap& picture) {
    if (picture.empty()) return {};
    // The screen picture's memory comes the way the engine's pictures do (large pages for a large
    // one, kept for the next picture that fits): a 12-megapixel photo converted again and again would
    // otherwise spend more time in the system's page faults than in the conversion. The image owns
    // the memory and hands it back.
    const std::size_t stride = static_cast<std::size_t>(picture.width()) * 4;
    auto* memory = new PixelMemory(stride * static_cast<std::size_t>(picture.height()));
    QImage image(
        memory->data(), picture.width(), picture.height(), static_cast<qsizetype>(stride),
        QImage::Format_RGB32, [](void* info) { delete static_cast<PixelMemory*>(info); }, memory);
    if (image.isNull()) {
        delete memory;
        throw std::bad_alloc();
    }
    const int width = picture.width();
    // Rows are independent: spread them, so showing a big photo does not stall the window.
    parallelFor(picture.height(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const std::uint8_t* in = picture.row(y);
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x, in += 3)
                out[x] = qRgb(in[2], in[1], in[0]);
        }
    });
    return image;
}

QImage sharedDisplayImage(std::shared_ptr<const Bitmap> picture) {
    if (!picture || picture->empty()) return {};
    // The image's own reference to the picture, dropped with the image's last copy, on whichever
    // thread that happens.
    auto* owner = new std::shared_ptr<const Bitmap>(std::move(picture));
    const Bitmap& shown = **owner;
    QImage image(
        shown.data(), shown.width(), shown.height(), static_cast<qsizetype>(shown.stride()),
        QImage::Format_BGR888, [](void* info) { delete static_cast<std::shared_ptr<const Bitmap>*>(info); },
        owner);
    if (image.isNull()) {
        delete owner;
        throw std::bad_alloc();
    }
    return image;
}

Bitmap fromQImage(const QImage& image) {
    if (image.isNull()) return {};
    QImage flat;
    if (image.hasAlphaChannel()) {
        flat = QImage(image.size(), QImage::Format_RGB32);
        if (flat.isNull()) throw std::bad_alloc();
        flat.fill(Qt::white);
        const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < image.height(); ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
            auto* out = reinterpret_cast<QRgb*>(flat.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = in[x];
                const int back = 255 - qAlpha(p);  // white showing through
                out[x] = qRgb(qRed(p) + back, qGreen(p) + back, qBlue(p) + back);
            }
        }
    } else {
        flat = image.convertToFormat(QImage::Format_RGB32);
        if (flat.isNull()) throw std::bad_alloc();
    }
    Bitmap picture(flat.width(), flat.height());
    for (int y = 0; y < flat.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(flat.constScanLine(y));
        std::uint8_t* out = picture.row(y);
        for (int x = 0; x < flat.width(); ++x, out += 3) {
            out[0] = static_cast<std::uint8_t>(qBlue(in[x]));
            out[1] = static_cast<std::uint8_t>(qGreen(in[x]));
            out[2] = static_cast<std::uint8_t>(qRed(in[x]));
        }
    }
    return picture;
}

}  // namespace gr
