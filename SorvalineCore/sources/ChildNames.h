#pragma once
// The names in a folder from one shallow listing, and whether the listing failed.
#include <string>
#include <vector>

namespace sorvaline {

struct ChildNames {
    std::vector<std::string> names;
    bool unreadable = false;

    bool operator==(const ChildNames&) const = default;
};

} // namespace sorvaline
