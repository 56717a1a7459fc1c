#pragma once
// A folder measured for the applications or the user's files part; its bytes leave every region
// that contains it.
#include <cstdint>
#include <filesystem>

namespace sorvaline {

struct MeasuredRoot {
    std::filesystem::path path;
    std::int64_t bytes = 0;
    bool operator==(const MeasuredRoot&) const = default;
};

} // namespace sorvaline
