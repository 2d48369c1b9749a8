#pragma once
// Comparator networks that pick one rank of an n x n window whose n columns are already sorted: the
// small windows of the rank filter run them in vector lanes, many window positions at once, instead
// of keeping histograms.
//
// The window's values sit on n * n wires, column j's k-th smallest on wire j * n + k. An exchange
// compares two wires and puts the smaller value on the lower one and the larger on the higher one.
// The columns are merged pairwise, in a tree whose left halves are powers of two wide, by Batcher's
// odd-even merge (which holds for lists of any two lengths). Only the positions of a merged list that
// can still hold the wanted rank are kept: when lists of a and b values merge and positions lo .. hi
// are wanted, the left list's values below lo - b and above hi can only land outside, and likewise for
// the right list. Last, exchanges whose results never reach the wanted wire are dropped, and those of
// which one result is used compute only that one.
//
// Everything is built at compile time, so each window size's network is straight code.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gr::rank_network {

struct Exchange {
    std::uint8_t low = 0, high = 0;        // wires: low receives the smaller value, high the larger
    bool keepLow = true, keepHigh = true;  // whether each result is used
};

using Wires = std::vector<int>;

// Batcher's odd-even merge of the sorted wire lists a and b: appends its exchanges and returns the
// wires in merged order.
constexpr Wires mergeSorted(const Wires& a, const Wires& b, std::vector<Exchange>& exchanges) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    if (a.size() == 1 && b.size() == 1) {
        exchanges.push_back({static_cast<std::uint8_t>(a[0]), static_cast<std::uint8_t>(b[0])});
        return {a[0], b[0]};
    }
    Wires aEven, aOdd, bEven, bOdd;
    for (std::size_t i = 0; i < a.size(); ++i)
        (i % 2 == 0 ? aEven : aOdd).push_back(a[i]);
    for (std::size_t i = 0; i < b.size(); ++i)
        (i % 2 == 0 ? bEven : bOdd).push_back(b[i]);
    const Wires even = mergeSorted(aEven, bEven, exchanges);
    const Wires odd = mergeSorted(aOdd, bOdd, exchanges);
    Wires merged;
    for (std::size_t i = 0; i < even.size() || i < odd.size(); ++i) {
        if (i < even.size()) merged.push_back(even[i]);
        if (i < odd.size()) merged.push_back(odd[i]);
    }
    for (std::size_t i = 2; i < merged.size(); i += 2) {
        exchanges.push_back({static_cast<std::uint8_t>(merged[i - 1]), static_cast<std::uint8_t>(merged[i])});
    }
    return merged;
}

// The wires of positions lo .. hi of the sorted values of columns c0 .. c1 - 1.
constexpr Wires sortedPositions(int n, int c0, int c1, int lo, int hi, std::vector<Exchange>& exchanges) {
    if (c1 - c0 == 1) {
        Wires column;
        for (int k = lo; k <= hi; ++k)
            column.push_back(c0 * n + k);
        return column;
    }
    const int split = c0 + static_cast<int>(std::bit_floor(static_cast<unsigned>(c1 - c0 - 1)));
    const int a = (split - c0) * n, b = (c1 - split) * n;
    // Never empty: lo <= hi < a + b.
    const int aLo = std::max(0, lo - b), aHi = std::min(a - 1, hi);
    const int bLo = std::max(0, lo - a), bHi = std::min(b - 1, hi);
    const Wires left = sortedPositions(n, c0, split, aLo, aHi, exchanges);
    const Wires right = sortedPositions(n, split, c1, bLo, bHi, exchanges);
    const Wires merged = mergeSorted(left, right, exchanges);
    const int below = aLo + bLo;  // values left out below, all at positions under lo
    return Wires(merged.begin() + (lo - below), merged.begin() + (hi - below + 1));
}

// Drops the exchanges whose results never reach the wanted wires; `wanted` becomes the wires whose
// first values are read.
constexpr std::vector<Exchange> pruned(const std::vector<Exchange>& exchanges, std::vector<bool>& wanted) {
    std::vector<Exchange> kept;
    for (auto e = exchanges.rbegin(); e != exchanges.rend(); ++e) {
        const bool low = wanted[e->low], high = wanted[e->high];
        if (!low && !high) continue;
        kept.push_back({e->low, e->high, low, high});
        wanted[e->low] = wanted[e->high] = true;
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
}

// The rank the filter takes, counted from 0: r - 1 with r = (n * n - 1) div 2.
constexpr int wantedPosition(int n) {
    return (n * n - 1) / 2 - 1;
}

struct Selection {
    std::vector<Exchange> exchanges;
    int output = 0;            // the wire that ends up holding the wanted rank
    std::vector<bool> inputs;  // the wires whose values are read
};

// The network that leaves rank wantedPosition(n) of the n sorted columns on one wire.
constexpr Selection selection(int n) {
    std::vector<Exchange> all;
    const int position = wantedPosition(n);
    const int output = sortedPositions(n, 0, n, position, position, all).front();
    std::vector<bool> wanted(static_cast<std::size_t>(n * n), false);
    wanted[static_cast<std::size_t>(output)] = true;
    std::vector<Exchange> exchanges = pruned(all, wanted);
    return {exchanges, output, wanted};
}

// Which ranks of a column the selection reads (in any column).
constexpr std::vector<bool> columnRanksRead(int n) {
    const Selection s = selection(n);
    std::vector<bool> ranks(static_cast<std::size_t>(n), false);
    for (int w = 0; w < n * n; ++w)
        if (s.inputs[static_cast<std::size_t>(w)]) ranks[static_cast<std::size_t>(w % n)] = true;
    return ranks;
}

// The network that sorts one column of n values on wires 0 .. n - 1 (the k-th smallest ends on wire
// k), keeping only what the selection reads.
constexpr std::vector<Exchange> columnSort(int n) {
    std::vector<Exchange> all;
    // Sorting n single values is merging n one-value columns.
    const Wires sorted = sortedPositions(1, 0, n, 0, n - 1, all);
    // Merges leave the k-th smallest on wire sorted[k]; rename the wires so that it is wire k.
    std::array<std::uint8_t, 256> rename{};
    for (int k = 0; k < n; ++k)
        rename[static_cast<std::size_t>(sorted[static_cast<std::size_t>(k)])] = static_cast<std::uint8_t>(k);
    for (Exchange& e : all) {
        e.low = rename[e.low];
        e.high = rename[e.high];
    }
    std::vector<bool> wanted = columnRanksRead(n);
    return pruned(all, wanted);
}

// The networks as arrays, for code generated from them at compile time.
template <int N>
struct Networks {
    static constexpr std::size_t kSelectionSize = selection(N).exchanges.size();
    static constexpr std::size_t kColumnSortSize = columnSort(N).size();
    static constexpr int kOutput = selection(N).output;
    static constexpr std::array<Exchange, kSelectionSize> kSelection = [] {
        std::array<Exchange, kSelectionSize> a{};
        const auto v = selection(N).exchanges;
        std::copy(v.begin(), v.end(), a.begin());
        return a;
    }();
    static constexpr std::array<bool, N* N> kInputs = [] {
        std::array<bool, N * N> a{};
        const auto v = selection(N).inputs;
        std::copy(v.begin(), v.end(), a.begin());
        return a;
    }();
    static constexpr std::array<bool, N> kColumnRanks = [] {
        std::array<bool, N> a{};
        const auto v = columnRanksRead(N);
        std::copy(v.begin(), v.end(), a.begin());
        return a;
    }();
    static constexpr std::array<Exchange, kColumnSortSize> kColumnSort = [] {
        std::array<Exchange, kColumnSortSize> a{};
        const auto v = columnSort(N);
        std::copy(v.begin(), v.end(), a.begin());
        return a;
    }();
};

}  // namespace gr::rank_network
