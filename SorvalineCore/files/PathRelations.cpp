/*
 * Splits paths into components by their text alone, without asking the file system, and decides
 * containment by whether one list begins with the other. Links are therefore not resolved.
 */
#include "files/PathRelations.h"


namespace sorvaline {

std::vector<std::string> pathComponents(const std::filesystem::path& path)
{
    std::vector<std::string> parts;
    const std::string& text = path.native();
    std::size_t start = 0;
    if (!text.empty() && text.front() == '/') {
        parts.emplace_back("/");
        start = 1;
    }
    // The root counts as the floor, so ".." cannot remove it: "/../a" gives "/" and "a", while
    // "/a/../b" gives "/" and "b".
    const std::size_t floor = parts.size();
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        std::string piece = text.substr(start, end - start);
        start = end + 1;
        if (piece.empty() || piece == ".")
            continue;
        if (piece == "..") {
            if (parts.size() > floor)
                parts.pop_back();
            continue;
        }
        parts.push_back(std::move(piece));
    }
    return parts;
}

bool pathIsSameOrInside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    return componentsStartWith(pathComponents(path), pathComponents(folder));
}

bool pathIsInside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    const auto mine = pathComponents(path);
    const auto theirs = pathComponents(folder);
    // The longer list rules out equality: "/a/b" has three components and lies inside "/a" with
    // two, but not inside itself.
    return mine.size() > theirs.size() && componentsStartWith(mine, theirs);
}

bool pathsOverlap(const std::filesystem::path& a, const std::filesystem::path& b)
{
    const auto first = pathComponents(a);
    const auto second = pathComponents(b);
    return componentsStartWith(first, second) || componentsStartWith(second, first);
}

} // namespace sorvaline
