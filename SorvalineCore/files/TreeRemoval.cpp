/*
 * Deletes a file, a link or a whole folder tree relative to an open parent folder, without
 * crossing into another mount. The entry points check the name and read the entry's status, in one
 * case only while it has an expected identity, and removeExamined does the deleting. For a folder
 * it lets walkTree drive a RemovalVisitor, which empties the tree from below, and then removes the
 * top itself. The visitor notes the first failure and carries on, so an error can mean that part
 * of the tree is already gone.
 */
#include "files/TreeRemoval.h"

#include "files/FileStatus.h"
#include "files/SameEntry.h"
#include "files/TreeWalker.h"
#include "files/FilePaths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace sorvaline {

namespace {

// Few open folders at once, so that a tree deeper than the free descriptors is still removed.
constexpr std::size_t openFolderCap = 16;


// Files go as they are met, each folder once its last entry is gone; a mount met inside stays (EXDEV).
class RemovalVisitor final : public WalkVisitor {
public:
    explicit RemovalVisitor(const FileStatus& top) : top_(top) {}

    std::optional<SystemCallError> firstFailure;

    WalkAction visit(const WalkEntry& entry) override
    {
        if (entry.onOtherMount || !entry.status.sameMount(top_)) {
            note(SystemCallError{"openat", EXDEV}); // a mount, or a file mounted over one of ours
            return WalkAction::skip;
        }
        // A folder can only be removed when empty, so it is entered now and removed in leave.
        if (entry.status.isDirectory())
            return WalkAction::enter;
        const std::string name(entry.name);
        // ENOENT means the entry is already gone, which is the result wanted here.
        if (::unlinkat(entry.folder, name.c_str(), 0) != 0 && errno != ENOENT)
            note(SystemCallError::fromErrno("unlinkat"));
        return WalkAction::skip;
    }

    void leave(const WalkFolder& folder) override
    {
        if (folder.parent < 0)
            return; // the top is removed by the caller, from the folder that holds it
        const std::string name(folder.name);
        if (::unlinkat(folder.parent, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            note(SystemCallError::fromErrno("unlinkat"));
    }

    void fail(std::string_view, const SystemCallError& error) override
    {
        if (!error.isMissing())
            note(error);
    }

private:
    void note(const SystemCallError& failure)
    {
        // Later failures are often mere consequences: a file that stays makes its folder fail with
        // ENOTEMPTY, so the first one is closest to the cause.
        if (!firstFailure)
            firstFailure = failure;
    }

    // Held by reference, so the status must outlive the visitor, as `self` in removeExamined does.
    const FileStatus& top_;
};

bool isPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// `top` is the status of `name` in the folder, read just before.
std::expected<void, SystemCallError> removeExamined(int parentFd, const std::string& name, const FileStatus& top)
{
    const auto parentStatus = statusAt(parentFd, "");
    if (!parentStatus)
        return std::unexpected(parentStatus.error());
    // An entry that is itself a mount point is refused before anything is deleted.
    if (top.onOtherMountThan(*parentStatus))
        return std::unexpected(SystemCallError{"unlinkat", EXDEV});
    if (!top.isDirectory()) {
        if (::unlinkat(parentFd, name.c_str(), 0) != 0)
            return std::unexpected(SystemCallError::fromErrno("unlinkat"));
        return {};
    }

    auto opened = openFolderAt(parentFd, name.c_str());
    if (!opened)
        return std::unexpected(opened.error());
    // The folder opened must be the one examined.
    const auto self = statusAt(opened->get(), "");
    // Another folder took the name between the status and the open; the walk has not begun, so
    // nothing has been deleted.
    if (!self || self->stat.st_dev != top.stat.st_dev || self->stat.st_ino != top.stat.st_ino)
        return std::unexpected(SystemCallError{"openat", EAGAIN});

    RemovalVisitor visitor(*self);
    WalkOptions options;
    options.maxOpenFolders = openFolderCap;
    walkTree(std::move(*opened), name, visitor, options);
    // The walk leaves the top in place, so it is removed here by name. Its own error is returned
    // only when the visitor noted none: if a file inside failed with EACCES, that is reported
    // rather than the ENOTEMPTY it causes here.
    if (::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT && !visitor.firstFailure)
        return std::unexpected(SystemCallError::fromErrno("unlinkat"));
    if (visitor.firstFailure)
        return std::unexpected(*visitor.firstFailure);
    return {};
}

} // namespace

std::expected<void, SystemCallError> removeTree(const std::filesystem::path& item)
{
    const auto trimmed = trimmedPath(item);
    const std::string name = lastComponent(trimmed);
    if (name.empty() || name == "/" || name == "." || name == "..")
        return std::unexpected(SystemCallError{"unlinkat", EINVAL});
    const auto parent = openFolderAt(AT_FDCWD, deletingLastComponent(trimmed).c_str(), FollowLinks::yes);
    if (!parent)
        return std::unexpected(parent.error());
    return removeTreeAt(parent->get(), name);
}

std::expected<void, SystemCallError> removeTreeAt(int parentFd, const std::string& name)
{
    // The name goes straight into calls relative to the parent, where ".." or "a/b" would reach
    // beyond its direct entries.
    if (!isPlainName(name))
        return std::unexpected(SystemCallError{"unlinkat", EINVAL});
    const auto top = statusAt(parentFd, name.c_str());
    if (!top)
        return std::unexpected(top.error());
    return removeExamined(parentFd, name, *top);
}

std::expected<void, SystemCallError> removeTreeAtIfSame(int parentFd, const std::string& name,
                                                        const FileIdentity& expected)
{
    if (!isPlainName(name))
        return std::unexpected(SystemCallError{"unlinkat", EINVAL});
    // An entry that was replaced ends here with ESTALE, before any deletion.
    const auto top = statusOfSameEntry(parentFd, name.c_str(), expected);
    if (!top)
        return std::unexpected(top.error());
    return removeExamined(parentFd, name, *top);
}

} // namespace sorvaline
