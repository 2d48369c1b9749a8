#pragma once
// The 3 x 3 filters every style chains. Each reads every neighbourhood from the picture as it was
// before the pass and leaves the one-pixel border unchanged; pictures under 3 x 3 come back as they were.
//
// Plain transcriptions: tests/reference/ops_reference.cpp (BoxBlur3x3, Soften3x3, Sharpen3x3).

#include <cstdint>
#include <vector>

#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"

namespace gr {

void BoxBlur3x3(Bitmap& picture);  // new = S9 div 9
void Soften3x3(Bitmap& picture);   // m = S9 div 9; new = (c + 2m) div 3
void Sharpen3x3(Bitmap& picture);  // n = S8 div 8; new = min(255, max(0, 5c - n) div 4)

// The same passes inside a long job: given a job (none: as above), its cancel flag is polled between
// bands of a few rows, and once it is set the pass stops there, leaving the picture partly filtered
// for a caller that discards it.
void BoxBlur3x3(Bitmap& picture, const JobContext* job);
void Soften3x3(Bitmap& picture, const JobContext* job);
void Sharpen3x3(Bitmap& picture, const JobContext* job);

// A 3 x 3 pass made from the top a band of rows at a time, for a picture whose rows arrive from the top
// (a photo being decoded, a drawing being drawn): once every row is done, the same bytes as the whole
// pass. Reads no row before it is asked to advance, and keeps the original of the last row it
// changed, which the next band reads.
class Filter3x3FromTheTop {
  public:
    enum class Kind { BoxBlur, Soften, Sharpen };
    Filter3x3FromTheTop(Bitmap& picture, Kind kind);
    // Filters rows up to end (exclusive). Reads the picture's rows up to end (the row below the last),
    // which must be there by now.
    void advance(int end);

  private:
    Bitmap* picture_;
    Kind kind_;
    int done_ = 1;                     // rows [1, done_) are filtered; row 0 keeps its values
    std::vector<std::uint8_t> above_;  // the original of row done_ - 1
    std::vector<std::uint8_t> last_, edges_;
};

}  // namespace gr
