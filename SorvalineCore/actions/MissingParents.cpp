/*
 * Opens the parent folder of each target from "/" down, makes the folders that are absent and
 * remembers them so that they can be removed again. Each step is taken relative to the folder just
 * opened, not by a full path that could change meanwhile. created_ and createdIn_ run in parallel,
 * pairing a new folder's path with the held folder it was made in. recreateMissingParents keeps
 * only the paths, which removeCreatedDirectories can take later.
 */
#include "actions/MissingParents.h"

#include "files/FilePaths.h"
#include "files/FileStatus.h"
#include "files/HeldFolder.h"

#include <sys/stat.h>

#include <algorithm>

namespace sorvaline {

std::vector<std::filesystem::path> missingAncestors(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> missing;
    auto current = trimmedPath(folder);
    // Collects from the inside out and is reversed on return: with only "/a" present, "/a/b/c"
    // yields "/a/b", then "/a/b/c". An empty path or "." ends the climb of a relative path.
    while (current.native() != "/" && !current.empty() && current.native() != "." && !entryExists(current)) {
        missing.push_back(current);
        current = deletingLastComponent(current);
    }
    return {missing.rbegin(), missing.rend()};
}

std::expected<TargetParents, MissingParentFailure> TargetParents::open(const std::vector<std::filesystem::path>& targets)
{
    TargetParents parents;
    std::vector<std::filesystem::path> held; // the parent of each target done, in target order
    // Undoes the folders made for earlier targets as well, so a failure at the third target also
    // clears what the first two needed.
    const auto fail = [&](std::filesystem::path directory, MissingParentFailure::Reason reason) {
        parents.removeCreated();
        return std::unexpected(MissingParentFailure{std::move(directory), reason});
    };
    for (const auto& target : targets) {
        // Targets in one folder share its descriptor.
        const auto folder = deletingLastComponent(trimmedPath(target));
        const auto same = std::find(held.begin(), held.end(), folder);
        if (same != held.end()) {
            // held and folders_ share their indexes, one entry per finished target, so a position
            // found in held is valid in folders_.
            parents.folders_.push_back(parents.folders_[std::size_t(same - held.begin())]);
            held.push_back(folder);
            continue;
        }
        // Recorded before the walk; any failure below leaves the function, so held cannot stay one
        // entry ahead of folders_.
        held.push_back(folder);
        const auto parts = urlPathComponents(folder);
        if (parts.empty() || parts.front() != "/" || hasDotComponent(target))
            return fail(deletingLastComponent(target), MissingParentFailure::Reason::cannotCreate);
        auto root = HeldFolder::openWithoutLinks("/");
        if (!root)
            return fail("/", MissingParentFailure::Reason::cannotCreate);
        auto current = std::make_shared<const HeldFolder>(std::move(*root));
        std::vector<std::string> walked = {"/"};
        for (std::size_t i = 1; i < parts.size(); ++i) {
            const std::string& name = parts[i];
            walked.push_back(name);
            const auto here = pathFromComponents(walked);
            auto child = current->openChild(name);
            if (!child && child.error().code() == std::errc::no_such_file_or_directory) {
                // Made without intermediates, in the folder held above it; one made meanwhile by someone
                // else is used but not counted as ours.
                bool made = false;
                child = current->makeChild(name, 0777, &made);
                if (made && child) {
                    parents.created_.push_back(here);
                    parents.createdIn_.push_back(current);
                }
            }
            if (!child) {
                // On Linux a link opened with O_DIRECTORY and O_NOFOLLOW can fail with the same
                // ENOTDIR as a plain file, so the entry's own type is looked at before the error
                // is read.
                const auto status = current->childStatus(name);
                if (status && S_ISLNK(status->stat.st_mode))
                    return fail(here, MissingParentFailure::Reason::linkInTheWay);
                // A file in the way: the folder below it is the one that cannot be made.
                const bool fileInTheWay = child.error().code() == std::errc::not_a_directory && i + 1 < parts.size();
                // If "/a/b" is a file and "/a/b/c" is wanted, the failure names "/a/b/c"; if
                // "/a/b" is the last folder wanted, it names "/a/b".
                return fail(fileInTheWay ? here / parts[i + 1] : here, MissingParentFailure::Reason::cannotCreate);
            }
            // The folder above closes here unless createdIn_ still shares it for a later removal.
            current = std::make_shared<const HeldFolder>(std::move(*child));
        }
        parents.folders_.push_back(current);
    }
    return parents;
}

void TargetParents::removeCreated() const
{
    // Outer folders were recorded first, so going backwards empties each one before its own turn.
    // The result is ignored: a folder that has gained content simply stays.
    for (std::size_t i = created_.size(); i-- > 0;)
        (void)createdIn_[i]->removeEmptyChild(lastComponent(created_[i]));
}

std::expected<std::vector<std::filesystem::path>, MissingParentFailure>
recreateMissingParents(const std::vector<std::filesystem::path>& targets)
{
    auto parents = TargetParents::open(targets);
    if (!parents)
        return std::unexpected(parents.error());
    // The list is copied out before parents goes. Its descriptors then close, but the created
    // folders remain, as destruction removes nothing.
    return parents->created();
}

void removeCreatedDirectories(const std::vector<std::filesystem::path>& folders)
{
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        // Removed from the folder that really lies above it, never through a link put on the way.
        const auto path = trimmedPath(*folder);
        if (const auto parent = HeldFolder::openWithoutLinks(deletingLastComponent(path)))
            (void)parent->removeEmptyChild(lastComponent(path));
    }
}

} // namespace sorvaline
