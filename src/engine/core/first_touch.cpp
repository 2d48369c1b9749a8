#include "engine/core/first_touch.h"

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace gr {

FirstTouchFromTheEnd::FirstTouchFromTheEnd(Bitmap& picture) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr std::size_t kStep = std::size_t{1} << 21;  // one large page
    const std::size_t bytes = picture.byteSize();
    if (bytes < 2 * kStep || engineThreads() <= 1) return;
    // Whole system pages inside the picture: the advice wants an aligned start.
    const auto pageSize = static_cast<std::uintptr_t>(4096);
    const auto start = reinterpret_cast<std::uintptr_t>(picture.data());
    const std::uintptr_t first = (start + pageSize - 1) & ~(pageSize - 1);
    const std::uintptr_t end = (start + bytes) & ~(pageSize - 1);
    if (end <= first) return;
    work_ = BackgroundWork([this, first, end] {
        for (std::uintptr_t stop = end; stop > first && !stop_.load(std::memory_order_relaxed);) {
            const std::uintptr_t from = stop - first > kStep ? stop - kStep : first;
            // Only advice: a system that refuses it leaves the pages to the decoder.
            if (::madvise(reinterpret_cast<void*>(from), stop - from, MADV_POPULATE_WRITE) != 0) return;
            stop = from;
        }
    });
#else
    (void)picture;
#endif
}

FirstTouchFromTheEnd::~FirstTouchFromTheEnd() {
    stop_.store(true, std::memory_order_relaxed);
    work_.wait();
}

}  // namespace gr
