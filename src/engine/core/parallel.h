#pragma once
// Row splitting and threading, owned here so that no filter creates threads of its own.
//
// parallelFor hands contiguous ranges of [0, count) to the engine's worker pool; the calling thread
// works too, so nested calls (several photos converted at once, each filter splitting its rows) cannot
// deadlock. Only for work whose result does not depend on the order of the ranges: every caller's
// output must be bit-identical at 1 and at N threads, and the tests check that.

#include <functional>

namespace gr {

// Threads the engine may use at once, the caller included. Default: the machine's cores.
int engineThreads();
// 1 makes every parallelFor run in order on the calling thread.
void setEngineThreads(int threads);

// Calls body(begin, end) for contiguous ranges covering [0, count). minChunk keeps ranges large
// enough that the per-range overhead does not show. Rethrows the first exception a range threw.
void parallelFor(int count, const std::function<void(int begin, int end)>& body, int minChunk = 16);

// As parallelFor, but a range is skipped once stop() answers true (polled before each range); the
// caller checks its own cancel flag afterwards.
void parallelForUntil(int count, const std::function<void(int begin, int end)>& body,
                      const std::function<bool()>& stop, int minChunk = 16);

}  // namespace gr
