#include "ui/view/qt_pictures.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/bitmap.h"
#include "engine/core/parallel.h"

namespace gr {

namespace {

// The memory of the last screen pictures let go, kept for the next ones of the same size: photos of
// one camera come and go in pairs of equal sizes (the photo, its drawing) as a batch converts them,
// and memory already touched costs no page faults. At most two are kept.
class ScreenMemory {
  public:
    static PixelMemory* take(std::size_t size) {
        {
            const std::lock_guard lock(mutex());
            auto& kept = spare();
            for (auto it = kept.begin(); it != kept.end(); ++it) {
                if ((*it)->size() == size) {
                    PixelMemory* memory = it->release();
                    kept.erase(it);
                    return memory;
                }
            }
        }
        return new PixelMemory(size);
    }
    static void giveBack(void* memory) {
        std::unique_ptr<PixelMemory> given(static_cast<PixelMemory*>(memory));
        const std::lock_guard lock(mutex());
        auto& kept = spare();
        if (kept.size() == 2) kept.erase(kept.begin());
        kept.push_back(std::move(given));
    }

  private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::unique_ptr<PixelMemory>>& spare() {
        static std::vector<std::unique_ptr<PixelMemory>> kept;
        return kept;
    }
};

}  // namespace

QImage toDisplayImage(const Bitmap& picture) {
    if (picture.empty()) return {};
    // The screen picture's memory comes the way the engine's pictures do (large pages for a large
    // one): a 12-megapixel photo shown, drawn and shown again would otherwise spend more time in the
    // system's page faults than in the conversion. The image owns the memory and hands it back.
    const std::size_t stride = static_cast<std::size_t>(picture.width()) * 4;
    PixelMemory* memory = ScreenMemory::take(stride * static_cast<std::size_t>(picture.height()));
    QImage image(memory->data(), picture.width(), picture.height(), static_cast<qsizetype>(stride),
                 QImage::Format_RGB32, &ScreenMemory::giveBack, memory);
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
