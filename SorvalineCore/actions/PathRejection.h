#pragma once
// Why a location may not be moved away; each guard maps it to an error of its own store.
#include <filesystem>

namespace sorvaline {

struct PathRejection {
    enum class Kind { protectedPath, sourceMissing };
    Kind kind = Kind::protectedPath;
    std::filesystem::path path; // as the item gave it, not resolved

    bool operator==(const PathRejection&) const = default;
};

} // namespace sorvaline
