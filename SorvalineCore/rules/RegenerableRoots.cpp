#include "rules/RegenerableRoots.h"

#include "files/FilePaths.h"
#include "files/FileStatus.h"
#include "files/PathRelations.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvaline {

bool isPrivateToUser(const std::filesystem::path& path)
{
    const auto status = statusOf(path, FollowLinks::yes);
    if (!status)
        return status.error().isMissing(); // a missing folder is decided by its shape alone
    return status->stat.st_uid == ::getuid() && (status->stat.st_mode & (S_IWGRP | S_IWOTH)) == 0;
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
    const auto status = statusOf(text, FollowLinks::no);
    if (!status) {
        if (status.error().isMissing())
            return {DirectoryOwner::Kind::missing, 0};
        return {DirectoryOwner::Kind::failed, 0};
    }
    if (S_ISLNK(status->stat.st_mode))
        return {DirectoryOwner::Kind::symbolicLink, 0};
    if (!status->isDirectory())
        return {DirectoryOwner::Kind::notDirectory, 0};
    return {DirectoryOwner::Kind::owner, std::uint32_t(status->stat.st_uid)};
}

namespace {

std::string withoutTrailingSeparators(std::string text)
{
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

std::optional<std::filesystem::path> trustedTempRoot(const std::filesystem::path& candidate,
                                                     PlatformLayout::TempRootCheck check)
{
    using Check = PlatformLayout::TempRootCheck;
    if (candidate.empty())
        return std::nullopt;
    if (check == Check::perUserFolderShape)
        return RegenerableRoots::validatedUserTemp(candidate);

    const uid_t uid = ::getuid();
    const DirectoryOwner owner = RegenerableRoots::directoryOwner(candidate);
    if (owner.kind != DirectoryOwner::Kind::owner || owner.uid != uid)
        return std::nullopt;
    if (check == Check::ownedFolder)
        return candidate;

    // A link anywhere on the path could lead another user's folder, or one of the user's own that
    // is no temporary folder, into direct removal.
    const std::filesystem::path path = withoutTrailingSeparators(candidate.lexically_normal().native());
    const auto resolved = resolvedPath(path);
    if (!resolved || path.native() != resolved->native())
        return std::nullopt;
    const auto status = statusOf(path, FollowLinks::no);
    if (!status || !status->isDirectory() || status->stat.st_uid != uid
        || (status->stat.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return std::nullopt;
    return path;
}

} // namespace

RegenerableRoots RegenerableRoots::discover(const std::filesystem::path& home)
{
    return discover(home, PlatformLayout::current(home));
}

RegenerableRoots RegenerableRoots::discover(const std::filesystem::path& home, const PlatformLayout& layout)
{
    RegenerableRoots roots;
    roots.home = home;
    roots.folderCounterparts = layout.folderCounterparts;
    roots.toolPlaces = layout.toolPlaces;
    if (layout.userTempCandidate)
        roots.userTemp = trustedTempRoot(*layout.userTempCandidate, layout.userTempCheck);
    roots.claudeTemp = trustedTempRoot(layout.claudeTempCandidate, layout.claudeTempCheck);
    // A temporary root that holds the home would offer the user's own files for direct removal.
    for (auto* temp : {&roots.userTemp, &roots.claudeTemp})
        if (*temp && pathIsSameOrInside(withoutTrailingSeparators(home.native()), **temp))
            temp->reset();
    return roots;
}

} // namespace sorvaline
