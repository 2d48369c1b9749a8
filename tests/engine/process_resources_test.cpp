// What the process is given of the machine: the control groups' files as the kernel writes them, and
// the affinity of a thread narrowed to one processor.

#include <gtest/gtest.h>

#include <sched.h>

#include <optional>
#include <string>
#include <thread>

#include "engine/core/process_resources.h"

namespace gr {
namespace {

TEST(ProcessResources, CpuQuotasGiveTheProcessorsTheyAllowRoundedUp) {
    struct Case {
        const char* text;
        std::optional<int> cores;
    };
    for (const Case c :
         {Case{"max 100000\n", std::nullopt}, Case{"100000 100000\n", 1}, Case{"150000 100000", 2},
          Case{"50000 100000\n", 1}, Case{"400000 100000\n", 4}, Case{"1 100000\n", 1},
          Case{"", std::nullopt}, Case{"lots 100000", std::nullopt}, Case{"0 100000", std::nullopt}}) {
        EXPECT_EQ(coresFromCpuMax(c.text), c.cores) << '"' << c.text << '"';
    }
    EXPECT_EQ(coresFromCfsQuota("-1\n", "100000\n"), std::nullopt);
    EXPECT_EQ(coresFromCfsQuota("250000\n", "100000\n"), 3);
    EXPECT_EQ(coresFromCfsQuota("", "100000"), std::nullopt);
}

TEST(ProcessResources, MemoryLimitsLeaveTheRoomBesideWhatIsUsed) {
    EXPECT_EQ(roomFromMemoryMax("max\n", "123\n"), std::nullopt);
    EXPECT_EQ(roomFromMemoryMax("1073741824\n", "73741824\n"), 1000000000);
    EXPECT_EQ(roomFromMemoryMax("1000\n", "5000\n"), 0) << "over the limit already: no room";
    EXPECT_EQ(roomFromMemoryMax("9223372036854771712\n", "500\n"), std::nullopt) << "v1's way of no limit";
    EXPECT_EQ(memAvailableFromMeminfo(
                  "MemTotal:       24000000 kB\nMemFree:  100 kB\nMemAvailable:   23732528 kB\n"),
              std::int64_t{23732528} * 1024);
    EXPECT_EQ(memAvailableFromMeminfo("MemTotal: 5 kB\n"), std::nullopt);
}

// The count follows the affinity of the thread that asks: one processor allowed, one thread.
TEST(ProcessResources, AThreadAllowedOneProcessorCountsOne) {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    int first = 0;
    while (!CPU_ISSET(first, &mine))
        ++first;
    int counted = 0;
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        if (sched_setaffinity(0, sizeof one, &one) == 0) counted = availableCores();
    }).join();
    EXPECT_EQ(counted, 1);
    EXPECT_GE(availableCores(), 1);
    EXPECT_LE(availableCores(), CPU_COUNT(&mine));
}

}  // namespace
}  // namespace gr
