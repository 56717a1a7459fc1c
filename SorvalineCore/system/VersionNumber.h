#pragma once
// A dotted version such as "1.2.0", compared number by number; missing numbers count as 0, so 1.2 == 1.2.0.
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>
#include <vector>

namespace sorvaline {

struct VersionNumber {
    std::vector<std::int64_t> components; // most significant first

    // Only dot-separated ASCII decimal numbers that fit in 64 bits; anything else is no version.
    static std::optional<VersionNumber> parse(const QString& text);
    // -1, 0 or 1.
    static int compare(const VersionNumber& a, const VersionNumber& b);

    friend bool operator==(const VersionNumber& a, const VersionNumber& b) { return compare(a, b) == 0; }
    friend std::strong_ordering operator<=>(const VersionNumber& a, const VersionNumber& b)
    {
        return compare(a, b) <=> 0;
    }
};

} // namespace sorvaline
