#pragma once
// How two paths relate, compared on their components, never as text: "/a/bc" does not lie inside "/a/b".
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace sorvaline {

// The components of a path: the root "/" first when it is absolute, empty and "." components dropped,
// ".." taking back the component before it (never the root).
std::vector<std::string> pathComponents(const std::filesystem::path& path);

// Whether `path` is `folder` or lies below it.
bool pathIsSameOrInside(const std::filesystem::path& path, const std::filesystem::path& folder);
// Whether `path` lies below `folder` and is not `folder` itself.
bool pathIsInside(const std::filesystem::path& path, const std::filesystem::path& folder);
// Whether one of the two is, or lies inside, the other.
bool pathsOverlap(const std::filesystem::path& a, const std::filesystem::path& b);

// The same question on components already split (of any kind: text, lower-cased text, keys).
template <typename Components>
bool componentsStartWith(const Components& path, const Components& folder)
{
    return folder.size() <= path.size() && std::equal(folder.begin(), folder.end(), path.begin());
}

} // namespace sorvaline
