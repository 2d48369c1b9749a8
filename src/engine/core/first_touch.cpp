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
    constexpr std::uintptr_t kPage = 4096;
    std::uint8_t* const data = picture.data();
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::size_t head = static_cast<std::size_t>((kPage - start % kPage) % kPage);
    const std::size_t tail = static_cast<std::size_t>((start + bytes) % kPage);
    if (head + tail >= bytes) return;
    std::uint8_t* const first = data + head;
    std::uint8_t* const end = data + bytes - tail;
    const auto blocks = static_cast<std::size_t>(end - first + kStep - 1) / kStep;
    // The blocks from the last row up, each by one of the other cores: brought in by one core alone,
    // the pages came in no faster than the decoder filled them.
    work_ = BackgroundWork([this, first, end, blocks] {
        parallelForUntil(
            static_cast<int>(blocks),
            [first, end](int begin, int stop) {
                for (int block = begin; block < stop; ++block) {
                    std::uint8_t* const to = end - static_cast<std::size_t>(block) * kStep;
                    std::uint8_t* const from =
                        static_cast<std::size_t>(to - first) > kStep ? to - kStep : first;
                    // Only advice: a system that refuses it leaves the pages to the decoder.
                    ::madvise(from, static_cast<std::size_t>(to - from), MADV_POPULATE_WRITE);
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
