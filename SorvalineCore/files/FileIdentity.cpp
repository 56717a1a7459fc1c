/*
 * Describes a location as a list of device and inode pairs, so that containment can be tested
 * without comparing path text. resolvedChain and itemChain first bring a path to a link-free form
 * and pass it to ancestorChain, which calls stat on each prefix. chainContains then looks for one
 * identity in the result.
 */
#include "files/FileIdentity.h"

#include "files/FilePaths.h"

#include <algorithm>

namespace sorvaline {

FileIdentity FileIdentity::of(const struct stat& status)
{
    return FileIdentity{static_cast<std::int64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::vector<FileIdentity> FileIdentity::ancestorChain(const std::filesystem::path& resolved)
{
    const auto parts = urlPathComponents(resolved);
    std::vector<FileIdentity> chain;
    chain.reserve(parts.size());
    // Longest prefix first: "/a/b" has the parts "/", "a", "b", so "/a/b", "/a" and "/" are
    // examined in turn.
    for (std::size_t k = parts.size(); k >= 1; --k) {
        const std::vector<std::string> prefix(parts.begin(), parts.begin() + std::ptrdiff_t(k));
        struct stat st {};
        if (::stat(pathFromComponents(prefix).c_str(), &st) == 0)
            chain.push_back(of(st));
    }
    return chain;
}

std::vector<FileIdentity> FileIdentity::resolvedChain(const std::filesystem::path& path)
{
    // Climb one level at a time until some ancestor resolves.
    std::filesystem::path current = trimmedPath(path);
    while (true) {
        if (auto resolved = resolvedPath(current))
            return ancestorChain(*resolved);
        if (current.native() == "/" || current.empty())
            return {};
        const auto parent = deletingLastComponent(current);
        // A relative path climbs to ".", whose parent is "." again; without this test the loop
        // would not end there.
        if (parent == current)
            return {};
        current = parent;
    }
}

std::optional<std::vector<FileIdentity>> FileIdentity::itemChain(const std::filesystem::path& path)
{
    const auto trimmed = trimmedPath(path);
    struct stat st {};
    if (::lstat(trimmed.c_str(), &st) != 0)
        return std::nullopt;
    if (trimmed.native() == "/")
        return std::vector<FileIdentity>{of(st)};
    // Only the parent is resolved, so a link as the last name keeps its own identity in element 0.
    const auto parent = resolvedPath(deletingLastComponent(trimmed));
    if (!parent)
        return std::nullopt;
    std::vector<FileIdentity> chain{of(st)};
    const auto above = ancestorChain(*parent);
    chain.insert(chain.end(), above.begin(), above.end());
    return chain;
}

bool FileIdentity::chainContains(const std::vector<FileIdentity>& chain, const FileIdentity& identity)
{
    return std::find(chain.begin(), chain.end(), identity) != chain.end();
}

} // namespace sorvaline
