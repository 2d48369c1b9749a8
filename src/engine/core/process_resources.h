#pragma once
// What the process is given of the machine: the processors it may run on and the memory it may still
// take. A machine's core count says little under `taskset`, in a container or in a systemd slice: the
// process's CPU affinity and its control group's CPU quota (cgroup v2 cpu.max, or v1's CFS quota) say
// how many threads can run at once, and MemAvailable and the control group's memory.max how much
// memory photos in flight may take. The engine's default thread count and the batches' photos in
// flight follow these, not the machine's totals.

#include <cstdint>
#include <optional>
#include <string_view>

namespace gr {

// Threads that can run at once: the processors in the affinity mask, fewer when a CPU quota allows
// less (rounded up: a quota of 1.5 processors gives 2). At least 1.
int availableCores();

// Bytes the process may still take: MemAvailable, less where a control group's memory.max leaves
// less room (the limit less what the group uses, over the group and its parents). Empty when neither
// can be read.
std::optional<std::int64_t> availableMemory();

// The parts, for the tests. A cgroup v2 cpu.max line ("max 100000", "150000 100000"): the processors
// it allows, rounded up; empty for no limit or text it cannot read.
std::optional<int> coresFromCpuMax(std::string_view cpuMax);
// v1: cpu.cfs_quota_us and cpu.cfs_period_us (a quota of -1: no limit).
std::optional<int> coresFromCfsQuota(std::string_view quota, std::string_view period);
// MemAvailable of /proc/meminfo's text, in bytes.
std::optional<std::int64_t> memAvailableFromMeminfo(std::string_view meminfo);
// The room memory.max ("max" or bytes) leaves beside memory.current; empty for no limit.
std::optional<std::int64_t> roomFromMemoryMax(std::string_view max, std::string_view current);

}  // namespace gr
