#pragma once
// Path comparisons shared by the sources that ask whether a process works inside a folder.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace sorvaline::WorktreeDiscovery {

// The forms a folder may be listed under: as given, links resolved, and with and without "/private"
// in front of /tmp, /var and /etc paths.
std::set<std::string> normalizedPath(const std::filesystem::path& url);
// Whether some path, ignoring case, is one of the forms or lies below one.
bool pathContainsComponent(const std::set<std::string>& forms, const std::vector<std::filesystem::path>& paths);

} // namespace sorvaline::WorktreeDiscovery
