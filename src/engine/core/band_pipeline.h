#pragma once
// Row work in three stages whose middle one must go row after row on one thread (a random generator
// walked along the picture), spread over cores all the same, while cancel polls, keep-alive and
// progress stay on the calling thread, in row order.
//
// Rows go in bands. Each round hands the threads one list of units: the walk of band b, the finishing
// of band b - 1's rows (their walk is done) and the preparation of band b + 1's rows (its walk needs
// them). The walk comes first in the list, so one thread starts it at once and the others share the
// rows; the walk of one band thus runs beside the row work of its neighbours.
//
// Before band b is walked, gate(row) runs for its rows in order on the calling thread. A false answer
// at row r stops there: band b is walked up to r, its rows before r are finished, and nothing else
// runs. Every row before r is then finished and none from r on is touched, as a row-by-row pass that
// polls before each row leaves the picture, whatever the thread count.
//
// What the stages hand each other lives in per-band buffers. A band's prepared rows are read by its
// walk in the next round and by its finishing in the one after, while the next two bands are being
// prepared: three buffers, the band's slot being band % 3. A band's walk is read by its finishing in
// the next round, while the following band is walked: two buffers, slot band % 2.

#include <algorithm>

#include "engine/core/parallel.h"

namespace gr {

// Runs the three stages over rows [0, rows) in bands of bandRows rows:
//   gate(row) -> bool          on the calling thread, before the row's band is walked; false stops
//   prepare(band, row)         each row of a band before the band's walk, in any order
//   walk(band, begin, end)     rows [begin, end) of a band, band after band
//   finish(band, row)          each row of a band after the band's walk, in any order
// Returns the number of rows finished: rows, or the row at which a gate said stop.
template <class Gate, class Prepare, class Walk, class Finish>
int runBandPipeline(int rows, int bandRows, Gate&& gate, Prepare&& prepare, Walk&& walk, Finish&& finish) {
    rows = std::max(0, rows);
    bandRows = std::max(1, bandRows);
    const int bands = (rows + bandRows - 1) / bandRows;
    const auto firstRow = [&](int band) { return band * bandRows; };
    const auto endRow = [&](int band) { return std::min(firstRow(band) + bandRows, rows); };

    int stop = rows;  // the first row not to finish
    for (int band = -1; band <= bands && stop == rows; ++band) {
        const bool walking = band >= 0 && band < bands;
        int walkEnd = 0;
        if (walking) {
            walkEnd = endRow(band);
            for (int row = firstRow(band); row < walkEnd; ++row) {
                if (!gate(row)) {
                    stop = walkEnd = row;
                    break;
                }
            }
        }
        // After a stop the band walked last is finished as far as it was let through, and nothing
        // follows.
        const bool stopped = stop < rows;
        const int finishBand = band - 1;
        const int finishFirst = finishBand >= 0 ? firstRow(finishBand) : 0;
        const int finishEnd = finishBand >= 0 ? endRow(finishBand) : 0;
        const int prepareBand = band + 1;
        const bool preparing = !stopped && prepareBand < bands;
        const int prepareFirst = preparing ? firstRow(prepareBand) : 0;
        const int prepareEnd = preparing ? endRow(prepareBand) : 0;
        const int walkUnits = walking ? 1 : 0;
        const int finishUnits = finishEnd - finishFirst;
        parallelFor(
            walkUnits + finishUnits + (prepareEnd - prepareFirst),
            [&](int begin, int end) {
                for (int unit = begin; unit < end; ++unit) {
                    if (unit < walkUnits) {
                        walk(band, firstRow(band), walkEnd);
                    } else if (unit < walkUnits + finishUnits) {
                        finish(finishBand, finishFirst + unit - walkUnits);
                    } else {
                        prepare(prepareBand, prepareFirst + unit - walkUnits - finishUnits);
                    }
                }
            },
            1);
        if (stopped) {
            // The walk of the stopped band is done: its rows let through are finished now.
            const int first = firstRow(band);
            parallelFor(
                walkEnd - first,
                [&](int begin, int end) {
                    for (int row = first + begin; row < first + end; ++row)
                        finish(band, row);
                },
                1);
        }
    }
    return stop;
}

}  // namespace gr
