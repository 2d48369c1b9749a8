#include "engine/core/bitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "engine/core/parallel.h"

namespace gr {

namespace {

#if defined(__linux__)
constexpr std::size_t kLargePage = std::size_t{1} << 21;
// From this size on a picture gets its own 2 MB-aligned mapping; below it the heap is cheaper.
constexpr std::size_t kOwnMappingFrom = kLargePage;

std::size_t wholeLargePages(std::size_t size) {
    return (size + kLargePage - 1) & ~(kLargePage - 1);
}

// A mapping of at least size bytes (a whole number of large pages) starting on a large-page boundary.
// Returns nullptr when the system has no memory for it.
std::uint8_t* mapLargePages(std::size_t size, std::size_t& mapped) {
    mapped = wholeLargePages(size);
    // One large page more than needed, so that an aligned start lies inside; the ends are given back.
    const std::size_t span = mapped + kLargePage;
    void* base = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(base);
    const std::size_t head = ((start + kLargePage - 1) & ~(std::uintptr_t{kLargePage} - 1)) - start;
    const std::size_t tail = span - head - mapped;
    std::uint8_t* const aligned = static_cast<std::uint8_t*>(base) + head;
    if (head != 0) ::munmap(base, head);
    if (tail != 0) ::munmap(aligned + mapped, tail);
    // Only advice: where large pages are off the mapping works on ordinary pages.
    ::madvise(aligned, mapped, MADV_HUGEPAGE);
    return aligned;
}

// Mappings given back by pictures, kept for the next picture that fits in one: a drawing allocates
// and frees the same few sizes over and over, and a batch of one camera's photos repeats them photo
// after photo, so most pictures find memory whose pages are already there instead of faulting in
// (and having the system clear) fresh ones. What is kept never lifts the process above the most its
// live pictures have needed so far: a request no kept mapping fits first gives back the oldest ones
// until it does not.
class MappingCache {
  public:
    // The smallest kept mapping of at least `mapped` bytes (its size in `mapped`), or nullptr after
    // making room for a fresh one. Either way the bytes count as live from here on.
    std::uint8_t* take(std::size_t& mapped) {
        const std::lock_guard lock(mutex_);
        auto best = kept_.end();
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            if (it->mapped >= mapped && (best == kept_.end() || it->mapped < best->mapped)) best = it;
        }
        if (best != kept_.end()) {
            std::uint8_t* data = best->data;
            mapped = best->mapped;
            live_ += mapped;
            keptBytes_ -= mapped;
            kept_.erase(best);
            return data;
        }
        live_ += mapped;
        high_ = std::max(high_, live_);
        while (!kept_.empty() && live_ + keptBytes_ > high_)
            unmapOldest();
        return nullptr;
    }

    // A fresh mapping that could not be made after take() made room for it.
    void forget(std::size_t mapped) {
        const std::lock_guard lock(mutex_);
        live_ -= mapped;
    }

    void give(std::uint8_t* data, std::size_t mapped) {
        const std::lock_guard lock(mutex_);
        live_ -= mapped;
        if (kept_.size() == kMaxKept) unmapOldest();
        kept_.push_back({data, mapped});
        keptBytes_ += mapped;
    }

    void trim() {
        const std::lock_guard lock(mutex_);
        while (!kept_.empty())
            unmapOldest();
    }

  private:
    struct Kept {
        std::uint8_t* data;
        std::size_t mapped;
    };
    static constexpr std::size_t kMaxKept = 8;

    void unmapOldest() {
        ::munmap(kept_.front().data, kept_.front().mapped);
        keptBytes_ -= kept_.front().mapped;
        kept_.erase(kept_.begin());
    }

    std::mutex mutex_;
    std::vector<Kept> kept_;
    std::size_t keptBytes_ = 0;
    std::size_t live_ = 0;  // bytes of large mappings pictures hold now
    std::size_t high_ = 0;  // the most they have held at once
};

// Under the address sanitizer a freed picture must stay unreachable, so nothing is kept.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GR_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(GR_ADDRESS_SANITIZER)
constexpr bool kKeepMappings = false;
#else
constexpr bool kKeepMappings = true;
#endif

// Brings a fresh mapping's pages in before anything writes it, each large page by one thread, the
// pages spread over the engine's threads. Left to the rows that first write it, a large page shared by
// the bands of several threads is faulted in by each of them at once: every one but the first clears
// its own 2 MB in vain and gives it back, and on a virtual machine clearing fresh memory is dear.
void populateSpread(std::uint8_t* data, std::size_t mapped) {
#if defined(MADV_POPULATE_WRITE)
    if (engineThreads() <= 1) return;
    parallelFor(
        static_cast<int>(mapped / kLargePage),
        [data](int begin, int end) {
            // Only advice: a system that refuses it leaves the pages to the first writes.
            ::madvise(data + static_cast<std::size_t>(begin) * kLargePage,
                      static_cast<std::size_t>(end - begin) * kLargePage, MADV_POPULATE_WRITE);
        },
        1);
#else
    (void)data;
    (void)mapped;
#endif
}

MappingCache& mappingCache() {
    // Never destroyed: pictures of static lifetime may give their memory back after it would be.
    static auto* cache = new MappingCache();
    return *cache;
}
#endif

// Fills or copies large memory in 2 MB blocks spread over the engine's threads: the first write to
// fresh memory is where the system supplies (and clears) its pages, and that work then goes on every
// core instead of one.
constexpr std::size_t kBlock = std::size_t{1} << 21;
constexpr std::size_t kSpreadFrom = 4 * kBlock;

void fillBytes(std::uint8_t* to, std::uint8_t value, std::size_t size) {
    if (size < kSpreadFrom) {
        std::memset(to, value, size);
        return;
    }
    parallelFor(
        static_cast<int>((size + kBlock - 1) / kBlock),
        [&](int begin, int end) {
            const std::size_t from = static_cast<std::size_t>(begin) * kBlock;
            std::memset(to + from, value, std::min(size, static_cast<std::size_t>(end) * kBlock) - from);
        },
        1);
}

void copyBytes(std::uint8_t* to, const std::uint8_t* from, std::size_t size) {
    if (size < kSpreadFrom) {
        std::memcpy(to, from, size);
        return;
    }
    parallelFor(
        static_cast<int>((size + kBlock - 1) / kBlock),
        [&](int begin, int end) {
            const std::size_t start = static_cast<std::size_t>(begin) * kBlock;
            std::memcpy(to + start, from + start,
                        std::min(size, static_cast<std::size_t>(end) * kBlock) - start);
        },
        1);
}

std::size_t checkedBytes(int width, int height) {
    if (width < 0 || height < 0) throw std::length_error("negative picture size");
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    if (w != 0 && h > std::numeric_limits<std::size_t>::max() / Bitmap::kChannels / w) {
        throw std::length_error("picture size overflows");
    }
    return w * h * Bitmap::kChannels;
}

}  // namespace

PixelMemory::PixelMemory(std::size_t size, bool populate) {
    if (size == 0) return;
#if defined(__linux__)
    if (size >= kOwnMappingFrom) {
        if (size > std::numeric_limits<std::size_t>::max() / 2) throw std::bad_alloc();
        mapped_ = wholeLargePages(size);
        if (kKeepMappings) {
            data_ = mappingCache().take(mapped_);
            if (data_ == nullptr) {
                data_ = mapLargePages(size, mapped_);
                if (data_ == nullptr) {
                    // The kept mappings may be what the system is short of.
                    mappingCache().trim();
                    data_ = mapLargePages(size, mapped_);
                }
                if (data_ == nullptr) mappingCache().forget(mapped_);
                if (data_ != nullptr && populate) populateSpread(data_, mapped_);
            }
        } else {
            data_ = mapLargePages(size, mapped_);
        }
        if (data_ == nullptr) throw std::bad_alloc();
        size_ = size;
        return;
    }
#endif
    data_ = static_cast<std::uint8_t*>(::operator new(size));
    size_ = size;
}

PixelMemory::PixelMemory(const PixelMemory& other) : PixelMemory(other.size_) {
    if (size_ != 0) copyBytes(data_, other.data_, size_);
}

PixelMemory& PixelMemory::operator=(const PixelMemory& other) {
    if (this == &other) return *this;
    if (size_ == other.size_) {
        if (size_ != 0) copyBytes(data_, other.data_, size_);
        return *this;
    }
    PixelMemory copy(other);
    swap(copy);
    return *this;
}

PixelMemory::PixelMemory(PixelMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

PixelMemory& PixelMemory::operator=(PixelMemory&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

PixelMemory::~PixelMemory() {
    release();
}

void PixelMemory::swap(PixelMemory& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(mapped_, other.mapped_);
}

void PixelMemory::release() noexcept {
    if (data_ == nullptr) return;
#if defined(__linux__)
    if (mapped_ != 0) {
        if (kKeepMappings) {
            mappingCache().give(data_, mapped_);
        } else {
            ::munmap(data_, mapped_);
        }
    } else {
        ::operator delete(data_);
    }
#else
    ::operator delete(data_);
#endif
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}

void releaseKeptPixelMemory() {
#if defined(__linux__)
    mappingCache().trim();
#endif
}

Bitmap::Bitmap(int width, int height) : width_(width), height_(height), pixels_(checkedBytes(width, height)) {
    fillWhite();
}

Bitmap::Bitmap(int width, int height, Uninitialized)
    : width_(width), height_(height), pixels_(checkedBytes(width, height)) {}

Bitmap::Bitmap(int width, int height, FilledFromTheTop)
    : width_(width), height_(height), pixels_(checkedBytes(width, height), false) {}

void Bitmap::reset(int width, int height) {
    const std::size_t bytes = checkedBytes(width, height);
    if (bytes != pixels_.size()) {
        PixelMemory fresh(bytes);
        pixels_.swap(fresh);
    }
    width_ = width;
    height_ = height;
    fillWhite();
}

Bitmap::Bitmap(Bitmap&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      pixels_(std::move(other.pixels_)) {}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    if (this != &other) {
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        pixels_ = std::move(other.pixels_);
    }
    return *this;
}

void Bitmap::releaseRowsAbove(int end) {
#if defined(__linux__)
    if (end <= 0 || pixels_.size() < kOwnMappingFrom) return;
    const auto start = reinterpret_cast<std::uintptr_t>(pixels_.data());
    const std::uintptr_t stop = (start + std::min(pixels_.size(), static_cast<std::size_t>(end) * stride())) &
                                ~(std::uintptr_t{kLargePage} - 1);
    if (stop > start) ::madvise(pixels_.data(), stop - start, MADV_DONTNEED);  // only advice
#else
    (void)end;
#endif
}

bool Bitmap::operator==(const Bitmap& other) const {
    return width_ == other.width_ && height_ == other.height_ &&
           (pixels_.size() == 0 || std::memcmp(pixels_.data(), other.pixels_.data(), pixels_.size()) == 0);
}

void Bitmap::resize(int width, int height) {
    if (width == width_ && height == height_) return;
    Bitmap fresh(width, height);
    fresh.drawFrom(*this, 0, 0);
    *this = std::move(fresh);
}

void Bitmap::fill(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    if (empty()) return;
    std::uint8_t* first = row(0);
    for (int x = 0; x < width_; ++x) {
        first[3 * x] = blue;
        first[3 * x + 1] = green;
        first[3 * x + 2] = red;
    }
    for (int y = 1; y < height_; ++y)
        std::memcpy(row(y), first, stride());
}

void Bitmap::fillWhite() {
    if (pixels_.size() != 0) fillBytes(pixels_.data(), 255, pixels_.size());
}

void Bitmap::drawFrom(const Bitmap& src, int dx, int dy, int sx, int sy, int w, int h) {
    // Clip the source rectangle to the source, then the destination rectangle to this picture.
    if (sx < 0) {
        dx -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        dy -= sy;
        h += sy;
        sy = 0;
    }
    w = std::min(w, src.width_ - sx);
    h = std::min(h, src.height_ - sy);
    if (dx < 0) {
        sx -= dx;
        w += dx;
        dx = 0;
    }
    if (dy < 0) {
        sy -= dy;
        h += dy;
        dy = 0;
    }
    w = std::min(w, width_ - dx);
    h = std::min(h, height_ - dy);
    if (w <= 0 || h <= 0) return;
    const std::size_t bytes = static_cast<std::size_t>(w) * kChannels;
    for (int y = 0; y < h; ++y) {
        std::memmove(row(dy + y) + static_cast<std::size_t>(dx) * kChannels,
                     src.row(sy + y) + static_cast<std::size_t>(sx) * kChannels, bytes);
    }
}

}  // namespace gr
