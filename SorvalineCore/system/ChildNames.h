#pragma once
// The names in a folder from one shallow listing, and whether the listing failed.
#include <filesystem>
#include <string>
#include <vector>

namespace sorvaline {

struct ChildNames {
    std::vector<std::string> names;
    bool unreadable = false;

    bool operator==(const ChildNames&) const = default;
};

// A missing folder gives no names and is not unreadable; any other failed listing is unreadable.
ChildNames childNames(const std::filesystem::path& folder);

} // namespace sorvaline
