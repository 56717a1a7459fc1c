#include "rules/RegenerableRoots.h"

#include <QDir>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvaline {

bool isPrivateToUser(const std::filesystem::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR; // a missing folder is decided by its shape alone
    return st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<std::filesystem::path> RegenerableRoots::validatedUserTemp(const std::filesystem::path& systemTemp)
{
    const auto resolved = realPathOrCanonical(systemTemp);
    const auto components = normalPathComponents(resolved);
    if (components.size() != 7)
        return std::nullopt;
    if (components[0] != "/" || components[1] != "private" || components[2] != "var" || components[3] != "folders")
        return std::nullopt;
    if (components[6] != "T" || components[4].empty() || components[5].empty())
        return std::nullopt;
    // Another user's folder, or one others can write into, is never trusted for direct removal.
    if (!isPrivateToUser(resolved))
        return std::nullopt;
    return resolved;
}

DirectoryOwner RegenerableRoots::directoryOwner(const std::filesystem::path& path)
{
    // A trailing separator would make lstat follow a final link; a folder URL's path has none.
    std::string text = path.native();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    struct stat st {};
    if (::lstat(text.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {DirectoryOwner::Kind::missing, 0};
        return {DirectoryOwner::Kind::failed, 0};
    }
    if (S_ISLNK(st.st_mode))
        return {DirectoryOwner::Kind::symbolicLink, 0};
    if (!S_ISDIR(st.st_mode))
        return {DirectoryOwner::Kind::notDirectory, 0};
    return {DirectoryOwner::Kind::owner, std::uint32_t(st.st_uid)};
}

RegenerableRoots RegenerableRoots::discover(const std::filesystem::path& home)
{
    RegenerableRoots roots;
    roots.home = home;
    roots.userTemp = validatedUserTemp(QDir::tempPath().toStdString());

    const uid_t uid = ::getuid();
    const std::filesystem::path claude = "/private/tmp/claude-" + std::to_string(uid);
    const DirectoryOwner owner = directoryOwner(claude);
    if (owner.kind == DirectoryOwner::Kind::owner && owner.uid == uid)
        roots.claudeTemp = claude;
    return roots;
}

} // namespace sorvaline
