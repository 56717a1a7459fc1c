#pragma once
// What a finished card run reports: removed for good, moved where it can be restored, or both.
#include <cstdint>

namespace sorvaline {

struct Finish {
    enum class Kind { cleaned, quarantined, mixed };
    Kind kind = Kind::cleaned;
    std::int64_t cleaned = 0;     // cleaned and mixed
    std::int64_t quarantined = 0; // quarantined and mixed

    static Finish cleanedBytes(std::int64_t bytes) { return {Kind::cleaned, bytes, 0}; }
    static Finish quarantinedBytes(std::int64_t bytes) { return {Kind::quarantined, 0, bytes}; }
    static Finish mixed(std::int64_t cleaned, std::int64_t quarantined) { return {Kind::mixed, cleaned, quarantined}; }

    bool canUndo() const { return kind != Kind::cleaned; }

    bool operator==(const Finish&) const = default;
};

} // namespace sorvaline
