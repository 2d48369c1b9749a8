/*
 * Turns a failure kind and its values into the message that FailureError carries. One macro list
 * expands into a constant table, and names, texts, the list of kinds and the value counts are all
 * read from it.
 */
#include "engine/core/failure.h"

#include <algorithm>
#include <array>
#include <utility>

namespace gr {

namespace {

struct KindRow {
    FailureKind kind;
    const char* name;
    const char* text;
};

constexpr KindRow kKinds[] = {
#define GR_FAILURE_ROW(name, text) {FailureKind::name, #name, text},
    GR_FAILURE_KINDS(GR_FAILURE_ROW)
#undef GR_FAILURE_ROW
};

constexpr auto kAllKinds = [] {
    std::array<FailureKind, std::size(kKinds)> kinds{};
    for (std::size_t i = 0; i < kinds.size(); ++i)
        kinds[i] = kKinds[i].kind;
    return kinds;
}();

const KindRow& rowOf(FailureKind kind) {
    // The kind's number is the index, unchecked, so the enum must count from 0 in the order of the
    // table.
    return kKinds[static_cast<std::size_t>(kind)];
}

// The text with %1 ... %9 replaced by the values (a %n without a value, or a % before anything else,
// stays as it is).
std::string fillIn(const char* text, const std::vector<std::string>& values) {
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
            // One digit is read: "%12" is value 1 followed by a literal 2. Inserted values are not
            // scanned again, so a % inside one stays.
            const auto n = static_cast<std::size_t>(p[1] - '1');
            if (n < values.size()) {
                out += values[n];
                ++p;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

}  // namespace

const char* failureName(FailureKind kind) {
    return rowOf(kind).name;
}

const char* failureText(FailureKind kind) {
    return rowOf(kind).text;
}

std::span<const FailureKind> failureKinds() {
    return kAllKinds;
}

int failureValueCount(FailureKind kind) {
    int highest = 0;
    for (const char* p = failureText(kind); *p != '\0'; ++p) {
        // The highest number counts, not the number of placeholders: "%2 of %2" gives 2.
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') highest = std::max(highest, p[1] - '0');
    }
    return highest;
}

std::string describe(const Failure& failure) {
    const std::string text = fillIn(failureText(failure.kind), failure.values);
    return failure.subject.empty() ? text : failure.subject + ": " + text;
}

// The base class is initialised first, so describe reads failure before it is moved into failure_.
FailureError::FailureError(Failure failure)
    : std::runtime_error(describe(failure)), failure_(std::move(failure)) {}

FailureError::FailureError(FailureKind kind, std::string subject, std::vector<std::string> values)
    : FailureError(Failure{kind, std::move(subject), std::move(values)}) {}

}  // namespace gr
