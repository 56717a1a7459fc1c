/*
 * Splits, joins and normalises path text, and asks the file system a few questions about what lies
 * at a path. Most of the lexical helpers cut a path into components with urlPathComponents, change
 * the list and join it again with pathFromComponents. The canonical forms treat "/private/var",
 * "/private/tmp" and "/private/etc" as equal to the same paths without "private". The predicates
 * answer with a plain bool, while resolvedPathOrError and createFolders keep the reason of a
 * failure.
 */
#include "files/FilePaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace sorvaline {

namespace {

bool livesUnderPrivate(std::string_view name)
{
    return name == "var" || name == "tmp" || name == "etc";
}

// An absolute path without "." or ".." needs no normalising beyond dropping empty names, which is what
// lexical normalising would do to it, at a fraction of the cost.
std::optional<std::vector<std::string_view>> plainNames(std::string_view text)
{
    if (text.empty() || text.front() != '/')
        return std::nullopt;
    // The views point into the caller's text, so they are valid only as long as that text is alive
    // and unchanged.
    std::vector<std::string_view> names;
    for (std::size_t start = 1; start <= text.size();) {
        // Without a further slash, find gives npos, which min cuts to the text's length; start
        // then lands one past it and the loop ends.
        const std::size_t slash = std::min(text.find('/', start), text.size());
        const std::string_view name = text.substr(start, slash - start);
        if (name == "." || name == "..")
            return std::nullopt;
        if (!name.empty())
            names.push_back(name);
        start = slash + 1;
    }
    return names;
}

} // namespace

std::vector<std::string> normalPathComponents(const std::filesystem::path& path)
{
    if (const auto names = plainNames(path.native())) {
        std::vector<std::string> out{"/"};
        out.insert(out.end(), names->begin(), names->end());
        return out;
    }
    std::vector<std::string> out;
    for (const auto& part : path.lexically_normal()) {
        const std::string s = part.string();
        if (!s.empty())
            out.push_back(s);
    }
    return out;
}

// The result is a slice, not a normal form: "/a/b" gives "a/b", but "/private/var/x" gives
// "/var/x" with its slash, and doubled slashes stay. Two results must therefore be compared name
// by name, not as raw text.
std::optional<std::string_view> plainCanonicalText(const std::string& text)
{
    if (text.empty() || text.front() != '/')
        return std::nullopt;
    const std::string_view all(text);
    std::string_view first, second;
    // The loop runs to the end even once both names are known, because a "." or ".." further on
    // must still rule the path out.
    for (std::size_t start = 1; start <= all.size();) {
        const std::size_t slash = std::min(all.find('/', start), all.size());
        const std::string_view name = all.substr(start, slash - start);
        if (name == "." || name == "..")
            return std::nullopt;
        if (!name.empty() && first.empty())
            first = name;
        else if (!name.empty() && second.empty())
            second = name;
        start = slash + 1;
    }
    // The slice begins right after "private", found by pointer distance because `first` is a view
    // into the same text. "/private" alone has an empty second name and is kept whole.
    if (first == "private" && livesUnderPrivate(second))
        return all.substr(std::size_t(first.data() + first.size() - all.data()));
    return all.substr(1);
}

std::vector<std::string> canonicalPathComponents(const std::filesystem::path& path)
{
    auto components = normalPathComponents(path);
    // Three components are needed, "/", "private" and the name after it, so "/private" itself and
    // "/private/other" stay as they are.
    if (components.size() >= 3 && components[0] == "/" && components[1] == "private" && livesUnderPrivate(components[2]))
        components.erase(components.begin() + 1);
    return components;
}

std::filesystem::path realPathOrCanonical(const std::filesystem::path& path)
{
    // realpath with a null buffer allocates what the path needs, so long paths are not cut.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (resolved)
        return std::filesystem::path(resolved.get());

    // Reached only when realpath fails, for example because the path does not exist yet. Dropping
    // "private" first and then inserting it makes "/var/x" and "/private/var/x" both come out as
    // "/private/var/x", never with "private" twice.
    auto components = canonicalPathComponents(path);
    if (components.size() >= 2 && livesUnderPrivate(components[1]))
        components.insert(components.begin() + 1, "private");
    std::string out;
    for (std::size_t i = 1; i < components.size(); ++i)
        out += "/" + components[i];
    return out.empty() ? std::filesystem::path("/") : std::filesystem::path(out);
}

std::vector<std::string> urlPathComponents(const std::filesystem::path& path)
{
    const std::string& text = path.native();
    std::vector<std::string> parts;
    if (!text.empty() && text.front() == '/')
        parts.emplace_back("/");
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t slash = text.find('/', start);
        const std::size_t end = slash == std::string::npos ? text.size() : slash;
        // Empty stretches are skipped, which covers the leading slash, doubled slashes and a
        // trailing one.
        if (end > start)
            parts.emplace_back(text.substr(start, end - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

std::filesystem::path pathFromComponents(const std::vector<std::string>& components)
{
    std::string text;
    std::size_t first = 0;
    if (!components.empty() && components.front() == "/") {
        text.push_back('/');
        first = 1;
    }
    for (std::size_t i = first; i < components.size(); ++i) {
        // No separator goes before the first name: an absolute path already has its "/" and a
        // relative one must not gain it.
        if (i > first)
            text.push_back('/');
        text.append(components[i].data(), components[i].size());
    }
    return text;
}

std::filesystem::path trimmedPath(const std::filesystem::path& path)
{
    return pathFromComponents(urlPathComponents(path));
}

std::filesystem::path deletingLastComponent(const std::filesystem::path& path)
{
    auto parts = urlPathComponents(path);
    if (parts.empty() || (parts.size() == 1 && parts.front() == "/"))
        return pathFromComponents(parts);
    parts.pop_back();
    // A single relative name such as "a" lies in the working folder, so its parent is "." and not
    // an empty path.
    if (parts.empty())
        return ".";
    return pathFromComponents(parts);
}

std::string lastComponent(const std::filesystem::path& path)
{
    const auto parts = urlPathComponents(path);
    return parts.empty() ? std::string() : parts.back();
}

// Works on the text alone, so a ".." after a link removes the link's name and not a level of its
// target. "/a/./b/../c" gives "/a/c".
std::filesystem::path standardizedPath(const std::filesystem::path& path)
{
    std::vector<std::string> out;
    for (auto& part : urlPathComponents(path)) {
        if (part == ".")
            continue;
        if (part == "..") {
            // The root is never removed: "/../a" gives "/a". A ".." with nothing before it is
            // kept, so "a/../../b" gives "../b".
            if (!out.empty() && out.back() != "/" && out.back() != "..")
                out.pop_back();
            else if (out.empty())
                out.push_back(part);
            continue;
        }
        out.push_back(std::move(part));
    }
    return pathFromComponents(out);
}

std::optional<std::filesystem::path> resolvedPath(const std::filesystem::path& path)
{
    auto resolved = resolvedPathOrError(path);
    if (!resolved)
        return std::nullopt;
    return std::move(*resolved);
}

std::expected<std::filesystem::path, SystemCallError> resolvedPathOrError(const std::filesystem::path& path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved)
        return std::unexpected(SystemCallError::fromErrno("realpath"));
    return std::filesystem::path(resolved.get());
}

bool permitsAccess(const std::filesystem::path& path, int mode)
{
    return ::access(path.c_str(), mode) == 0;
}

bool entryExists(const std::filesystem::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool hasFileType(const std::filesystem::path& path, mode_t type)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    // The mask strips the permission bits, which would otherwise make the comparison with a bare
    // type fail.
    return (st.st_mode & S_IFMT) == type;
}

bool isSymbolicLink(const std::filesystem::path& path)
{
    return hasFileType(path, S_IFLNK);
}

bool isRealDirectory(const std::filesystem::path& path)
{
    return hasFileType(path, S_IFDIR);
}

bool hasDotComponent(const std::filesystem::path& path)
{
    for (const auto& part : urlPathComponents(path)) {
        if (part == "." || part == "..")
            return true;
    }
    return false;
}

// Each prefix is created in turn, from the top down. Folders made before a failure are left in
// place, and an empty path succeeds without doing anything.
std::expected<void, SystemCallError> createFolders(const std::filesystem::path& folder, mode_t mode)
{
    std::vector<std::string> prefix;
    for (const auto& part : urlPathComponents(folder)) {
        prefix.push_back(part);
        const auto path = pathFromComponents(prefix);
        // Creating first and examining only on EEXIST means that a folder another process makes at
        // the same moment counts as success.
        if (::mkdir(path.c_str(), mode) == 0)
            continue;
        if (errno != EEXIST)
            return std::unexpected(SystemCallError::fromErrno("mkdir"));
        struct stat st {};
        // stat follows links, so a link to a folder is accepted as a level of the path.
        if (::stat(path.c_str(), &st) != 0)
            return std::unexpected(SystemCallError::fromErrno("stat"));
        if (!S_ISDIR(st.st_mode))
            return std::unexpected(SystemCallError{"mkdir", ENOTDIR});
    }
    return {};
}

} // namespace sorvaline
