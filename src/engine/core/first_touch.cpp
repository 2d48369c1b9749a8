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
    const std::size_t blocks = (end - first + kStep - 1) / kStep;
    // The blocks from the last row up, each by one of the other cores: brought in by one core alone,
    // the pages came in no faster than the decoder filled them.
    work_ = BackgroundWork([this, first, end, blocks] {
        parallelForUntil(
            static_cast<int>(blocks),
            [first, end](int begin, int stop) {
                for (int block = begin; block < stop; ++block) {
                    const std::uintptr_t to = end - static_cast<std::uintptr_t>(block) * kStep;
                    const std::uintptr_t from = to - first > kStep ? to - kStep : first;
                    // Only advice: a system that refuses it leaves the pages to the decoder.
                    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
                }
            },
            [this] { return stop_.load(std::memory_order_relaxed); }, 1);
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
