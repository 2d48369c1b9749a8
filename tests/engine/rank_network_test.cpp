#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "engine/styles/rank_network.h"

namespace gr {
namespace {

// Runs `exchanges` on 64 cases at once, one bit a case: on zeros and ones the smaller of two values is
// their AND and the larger their OR.
void runOnBits(const std::vector<rank_network::Exchange>& exchanges, std::vector<std::uint64_t>& wires) {
    for (const auto& e : exchanges) {
        const std::uint64_t a = wires[e.low], b = wires[e.high];
        if (e.keepLow) wires[e.low] = a & b;
        if (e.keepHigh) wires[e.high] = a | b;
    }
}

// A comparator network picks a rank of every input if it does of every input of zeros and ones (min
// and max commute with any rising step function), and a sorted column of zeros and ones is its count
// of ones. So trying every count in every column proves the selection for all pictures; windows up to
// 7 x 7 (8^7 cases) stay quick, and the larger ones are checked against the plain transcription by the
// rank filter's tests.
TEST(RankNetwork, PicksTheRankOfEveryWindowOfSortedColumnsOfZerosAndOnes) {
    for (int n = 2; n <= 7; ++n) {
        const rank_network::Selection selection = rank_network::selection(n);
        const int wanted = rank_network::wantedPosition(n);
        ASSERT_EQ(wanted, (n * n - 1) / 2 - 1);
        std::uint64_t cases = 1;
        for (int j = 0; j < n; ++j)
            cases *= static_cast<std::uint64_t>(n + 1);
        for (std::uint64_t first = 0; first < cases; first += 64) {
            std::vector<std::uint64_t> wires(static_cast<std::size_t>(n * n), 0);
            std::uint64_t lanes = 0;
            std::vector<int> expected(64, 0);
            for (int bit = 0; bit < 64 && first + bit < cases; ++bit, ++lanes) {
                std::uint64_t c = first + bit;
                int ones = 0;
                for (int j = 0; j < n; ++j, c /= static_cast<std::uint64_t>(n + 1)) {
                    const int columnOnes = static_cast<int>(c % static_cast<std::uint64_t>(n + 1));
                    ones += columnOnes;
                    // Sorted: the ones at the column's top ranks.
                    for (int k = n - columnOnes; k < n; ++k)
                        wires[static_cast<std::size_t>(j * n + k)] |= std::uint64_t{1} << bit;
                }
                // Rank `wanted` from 0 of the sorted window is 1 when fewer values than wanted + 1 are 0.
                expected[static_cast<std::size_t>(bit)] = n * n - ones < wanted + 1 ? 1 : 0;
            }
            runOnBits(selection.exchanges, wires);
            for (std::uint64_t bit = 0; bit < lanes; ++bit) {
                const int got =
                    static_cast<int>((wires[static_cast<std::size_t>(selection.output)] >> bit) & 1);
                ASSERT_EQ(got, expected[bit]) << "n " << n << " case " << first + bit;
            }
        }
    }
}

// The column sort leaves every rank the selection reads in place, for every column of zeros and ones.
TEST(RankNetwork, TheColumnSortPutsEveryRankTheSelectionReadsInPlace) {
    for (int n = 2; n <= 11; ++n) {
        const auto sort = rank_network::columnSort(n);
        const auto ranks = rank_network::columnRanksRead(n);
        const std::uint64_t cases = std::uint64_t{1} << n;
        for (std::uint64_t first = 0; first < cases; first += 64) {
            std::vector<std::uint64_t> wires(static_cast<std::size_t>(n), 0);
            for (std::uint64_t bit = 0; bit < 64 && first + bit < cases; ++bit)
                for (int k = 0; k < n; ++k)
                    wires[static_cast<std::size_t>(k)] |= (((first + bit) >> k) & 1) << bit;
            std::vector<std::uint64_t> ones(64, 0);
            for (std::uint64_t bit = 0; bit < 64 && first + bit < cases; ++bit)
                ones[bit] = static_cast<std::uint64_t>(std::popcount(first + bit));
            runOnBits(sort, wires);
            for (std::uint64_t bit = 0; bit < 64 && first + bit < cases; ++bit) {
                for (int k = 0; k < n; ++k) {
                    if (!ranks[static_cast<std::size_t>(k)]) continue;
                    const std::uint64_t expected = static_cast<std::uint64_t>(k) >= n - ones[bit] ? 1 : 0;
                    ASSERT_EQ((wires[static_cast<std::size_t>(k)] >> bit) & 1, expected)
                        << "n " << n << " column " << first + bit << " rank " << k;
                }
            }
        }
    }
}

}  // namespace
}  // namespace gr
