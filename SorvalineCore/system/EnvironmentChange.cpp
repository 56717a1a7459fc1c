/*
 * Builds a child's environment as a new list: entries that no rule drops are copied in order, then
 * the set variables are appended.
 */
#include "system/EnvironmentChange.h"

#include <algorithm>
#include <string_view>

namespace sorvaline {

std::vector<std::string> EnvironmentChange::applied(char* const* environment) const
{
    std::vector<std::string> result;
    for (char* const* entry = environment; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        // Without a '=', find gives npos and the whole entry counts as the name.
        const std::string_view name = text.substr(0, text.find('='));
        // Variables about to be set are dropped too, so PATH=/a with PATH set to /b leaves only
        // PATH=/b.
        const bool dropped = std::ranges::any_of(removedNames, [&](const std::string& n) { return name == n; })
            || std::ranges::any_of(removedPrefixes, [&](const std::string& p) { return name.starts_with(p); })
            || std::ranges::any_of(setVariables, [&](const auto& v) { return name == v.first; });
        if (!dropped)
            result.emplace_back(text);
    }
    for (const auto& [name, value] : setVariables)
        result.push_back(name + '=' + value);
    return result;
}

} // namespace sorvaline
