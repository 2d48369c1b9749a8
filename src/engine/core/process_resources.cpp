/*
 * Works out how many threads the process can run at once and how many bytes it may still take,
 * from the text the Linux kernel shows under /proc and /sys/fs/cgroup. Both public queries follow
 * one path: groupPath finds the process's control group, levels lists that group's folder and its
 * parents, and tightest keeps the smallest value read from them. The parsing functions take text
 * and touch no files, and text they cannot read becomes an empty optional, which callers treat as
 * no limit. Nothing is cached, so each call reads the files again.
 */
#include "engine/core/process_resources.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace gr {

namespace {

// A file that cannot be opened gives empty text, which the parsers below turn into an empty
// optional. Reading runs to the end of the stream without asking for a size, since files under
// /proc report a size of 0.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The result points into the caller's text, which must outlive it.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    return text;
}

// The whole trimmed text must be one decimal number: "12x", empty text and values past 64 bits all
// come back empty. from_chars skips no leading blanks itself, hence the trimming.
std::optional<std::int64_t> number(std::string_view text) {
    text = trimmed(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Limits at or above this (v1 writes "no limit" as a huge page-aligned number) are none.
constexpr std::int64_t kNoLimit = std::int64_t{1} << 62;

// A quota of 150000 in a period of 100000 gives 249999 / 100000 = 2. Zero or negative values, such
// as v1's -1, mean no limit.
std::optional<int> coresOfQuota(std::int64_t quota, std::int64_t period) {
    if (quota <= 0 || period <= 0) return std::nullopt;
    const std::int64_t cores = (quota + period - 1) / period;
    return static_cast<int>(std::min<std::int64_t>(cores, std::numeric_limits<int>::max()));
}

// The control groups the process is in, from /proc/self/cgroup: "0::/path" for v2, "N:a,b:/path" for
// each v1 hierarchy. The path of the hierarchy that holds controller (v1), or of v2 for "".
std::optional<std::string> groupPath(const std::string& cgroups, std::string_view controller) {
    std::istringstream lines(cgroups);
    std::string line;
    while (std::getline(lines, line)) {
        // Only the first two colons separate fields, so a path may contain colons itself.
        // "4:cpu,cpuacct:/a" gives the controllers "cpu,cpuacct" and the path "/a".
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string_view controllers = std::string_view(line).substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (controller.empty()) {
            if (controllers.empty()) return path;
            continue;
        }
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = controllers.find(',', start);
            // Whole names are compared, so "cpu" does not match an entry that lists only "cpuset".
            if (controllers.substr(start, comma == std::string_view::npos ? comma : comma - start) ==
                controller)
                return path;
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
    }
    return std::nullopt;
}

// The group's folder and its parents' up to the mount's root, innermost first. Inside a container the
// path may name the host's group, which the container's mount does not have: those levels are left out
// as their files are missing.
std::vector<std::string> levels(const std::string& root, std::string path) {
    // With the path "/a/b" this gives root/a/b, root/a and root; "/" or an empty path gives root
    // alone.
    std::vector<std::string> out;
    for (;;) {
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        out.push_back(root + (path == "/" ? "" : path));
        if (path.empty() || path == "/") break;
        const std::size_t slash = path.rfind('/');
        path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
    return out;
}

// The v2 hierarchy's mount: the unified one, or its place beside the v1 mounts.
std::string unifiedRoot() {
    for (const char* root : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"}) {
        // The stream tests true only if the file opened; cgroup.controllers exists in v2
        // hierarchies and not in v1 ones.
        if (std::ifstream(std::string(root) + "/cgroup.controllers")) return root;
    }
    return {};
}

// The smallest value read gives over the folders, skipping those where it gives none; empty when
// none has a value. A parent's limit binds its children too, so the innermost group's own value is
// not enough.
template <typename Read>
auto tightest(const std::vector<std::string>& folders, Read read) -> decltype(read(std::string())) {
    decltype(read(std::string())) best;
    for (const std::string& folder : folders) {
        if (const auto value = read(folder); value && (!best || *value < *best)) best = value;
    }
    return best;
}

int affinityCores() {
    // The kernel refuses a set smaller than its own mask with EINVAL, so the set doubles from 1024
    // up to 65536 processors until it fits.
    for (int processors = 1024; processors <= 1 << 16; processors *= 2) {
        cpu_set_t* set = CPU_ALLOC(processors);
        if (set == nullptr) break;
        const std::size_t size = CPU_ALLOC_SIZE(processors);
        CPU_ZERO_S(size, set);
        const bool read = sched_getaffinity(0, size, set) == 0;
        const int count = read ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (read) return count;
        if (errno != EINVAL) break;  // EINVAL: the mask is larger than this set
    }
    // Reached when the mask could not be read; hardware_concurrency may answer 0 for unknown.
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

}  // namespace

std::optional<int> coresFromCpuMax(std::string_view cpuMax) {
    cpuMax = trimmed(cpuMax);
    const std::size_t space = cpuMax.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view quota = cpuMax.substr(0, space);
    if (quota == "max") return std::nullopt;
    const auto q = number(quota);
    const auto p = number(cpuMax.substr(space + 1));
    if (!q || !p) return std::nullopt;
    return coresOfQuota(*q, *p);
}

std::optional<int> coresFromCfsQuota(std::string_view quota, std::string_view period) {
    const auto q = number(quota);
    const auto p = number(period);
    if (!q || !p) return std::nullopt;
    return coresOfQuota(*q, *p);
}

std::optional<std::int64_t> memAvailableFromMeminfo(std::string_view meminfo) {
    constexpr std::string_view kKey = "MemAvailable:";
    const std::size_t at = meminfo.find(kKey);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = meminfo.substr(at + kKey.size());
    // Cut to the key's own line before trimming: "MemAvailable:   2048 kB" leaves "2048 kB", then
    // 2048 * 1024 = 2097152 bytes.
    rest = rest.substr(0, rest.find('\n'));
    rest = trimmed(rest);
    if (rest.size() < 3 || rest.substr(rest.size() - 3) != " kB") return std::nullopt;
    const auto kilobytes = number(rest.substr(0, rest.size() - 3));
    if (!kilobytes || *kilobytes < 0) return std::nullopt;
    return *kilobytes * 1024;
}

std::optional<std::int64_t> roomFromMemoryMax(std::string_view max, std::string_view current) {
    if (trimmed(max) == "max") return std::nullopt;
    const auto limit = number(max);
    if (!limit || *limit >= kNoLimit) return std::nullopt;
    // Usage that cannot be read counts as 0, leaving the whole limit as room. A group already over
    // its limit has room 0, not a negative number.
    const std::int64_t used = number(current).value_or(0);
    return std::max<std::int64_t>(0, *limit - used);
}

int availableCores() {
    int cores = affinityCores();
    const std::string cgroups = fileText("/proc/self/cgroup");
    std::optional<int> quota;
    if (const std::string root = unifiedRoot(); !root.empty()) {
        if (const auto path = groupPath(cgroups, "")) {
            quota = tightest(levels(root, *path), [](const std::string& folder) {
                return coresFromCpuMax(fileText(folder + "/cpu.max"));
            });
        }
    }
    // v1 is looked at even when v2 gave a quota, since both hierarchies can be mounted side by
    // side; the smaller quota wins.
    if (const auto path = groupPath(cgroups, "cpu")) {
        // The cpu controller may be mounted under either name; a folder that is missing adds no
        // value.
        for (const char* root : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
            const auto v1 = tightest(levels(root, *path), [](const std::string& folder) {
                return coresFromCfsQuota(fileText(folder + "/cpu.cfs_quota_us"),
                                         fileText(folder + "/cpu.cfs_period_us"));
            });
            if (v1 && (!quota || *v1 < *quota)) quota = v1;
        }
    }
    // A quota can only lower the affinity count: 8 processors with a quota of 2 give 2, and 2
    // processors with a quota of 8 stay 2.
    if (quota) cores = std::min(cores, *quota);
    return std::max(1, cores);
}

std::optional<std::int64_t> availableMemory() {
    std::optional<std::int64_t> room = memAvailableFromMeminfo(fileText("/proc/meminfo"));
    const std::string cgroups = fileText("/proc/self/cgroup");
    // Lowers room to the group's value, or takes that value when /proc/meminfo gave none.
    const auto tighter = [&room](std::optional<std::int64_t> group) {
        if (group && (!room || *group < *room)) room = group;
    };
    if (const std::string root = unifiedRoot(); !root.empty()) {
        if (const auto path = groupPath(cgroups, "")) {
            // Levels are compared by the room left, not by their limits: a group using 1 GB of 4
            // GB under a parent using 5 GB of 6 GB has 1 GB, the parent's.
            tighter(tightest(levels(root, *path), [](const std::string& folder) {
                const std::string max = fileText(folder + "/memory.max");
                // The type is spelled out because both returns of the lambda must deduce the same
                // one.
                if (max.empty()) return std::optional<std::int64_t>();
                return roomFromMemoryMax(max, fileText(folder + "/memory.current"));
            }));
        }
    }
    if (const auto path = groupPath(cgroups, "memory")) {
        tighter(tightest(levels("/sys/fs/cgroup/memory", *path), [](const std::string& folder) {
            const std::string max = fileText(folder + "/memory.limit_in_bytes");
            if (max.empty()) return std::optional<std::int64_t>();
            return roomFromMemoryMax(max, fileText(folder + "/memory.usage_in_bytes"));
        }));
    }
    return room;
}

}  // namespace gr
