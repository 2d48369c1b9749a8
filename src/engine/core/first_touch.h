#pragma once
// The first write to a fresh page of memory makes the system clear it, and on the virtual machines
// photos are often drawn on that costs about a tenth of a second for a 12-megapixel picture: as long
// as decoding the JPEG itself. A decoder fills its picture row by row on one thread; while it does,
// FirstTouchFromTheEnd has a second thread bring the picture's pages in from the last row up, so the
// two meet in the middle and the clearing runs on two cores. No byte of the picture is written by the
// second thread (the system is only asked to make the pages present), so what the decoder writes is
// never disturbed, whichever of the two reaches a page first.

#include <atomic>

#include "engine/core/bitmap.h"
#include "engine/core/parallel.h"

namespace gr {

class FirstTouchFromTheEnd {
  public:
    // Does nothing for small pictures, at one engine thread, or where the system cannot do it.
    explicit FirstTouchFromTheEnd(Bitmap& picture);
    // Stops the second thread (within one large page) and waits for it.
    ~FirstTouchFromTheEnd();
    FirstTouchFromTheEnd(const FirstTouchFromTheEnd&) = delete;
    FirstTouchFromTheEnd& operator=(const FirstTouchFromTheEnd&) = delete;

  private:
    std::atomic<bool> stop_{false};
    BackgroundWork work_;
};

}  // namespace gr
