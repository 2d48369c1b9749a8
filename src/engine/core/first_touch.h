#pragma once
// The first write to a fresh page of memory makes the system clear it, and on the virtual machines
// photos are often drawn on that costs about a tenth of a second for a 12-megapixel picture: as long
// as decoding the JPEG itself. A decoder fills its picture row by row on one thread; while it does,
// FirstTouchFromTheEnd has the other cores bring the picture's pages in from the last row up, a large
// page each at a time, so that they meet the decoder near the top and the clearing runs beside it. No
// byte of the picture is written by those threads (the system is only asked to make the pages
// present), so what the decoder writes is never disturbed, whichever reaches a page first.

#include <atomic>

#include "engine/core/bitmap.h"
#include "engine/core/parallel.h"

namespace gr {

class FirstTouchFromTheEnd {
  public:
    // Does nothing for small pictures, at one engine thread, or where the system cannot do it.
    explicit FirstTouchFromTheEnd(Bitmap& picture);
    // Stops the other threads (within one large page each) and waits for them.
    ~FirstTouchFromTheEnd();
    FirstTouchFromTheEnd(const FirstTouchFromTheEnd&) = delete;
    FirstTouchFromTheEnd& operator=(const FirstTouchFromTheEnd&) = delete;

  private:
    std::atomic<bool> stop_{false};
    BackgroundWork work_;
};

}  // namespace gr
