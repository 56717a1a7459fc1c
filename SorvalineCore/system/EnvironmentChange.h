#pragma once
// How a child's environment differs from this process's: variables dropped by name or by prefix,
// and variables set. The empty change inherits the environment unchanged.
#include <string>
#include <utility>
#include <vector>

namespace sorvaline {

struct EnvironmentChange {
    std::vector<std::string> removedNames;
    std::vector<std::string> removedPrefixes;
    std::vector<std::pair<std::string, std::string>> setVariables;

    bool isEmpty() const { return removedNames.empty() && removedPrefixes.empty() && setVariables.empty(); }
    // The "NAME=value" entries of `environment` with the change applied; set variables come last.
    std::vector<std::string> applied(char* const* environment) const;

    bool operator==(const EnvironmentChange&) const = default;
};

} // namespace sorvaline
