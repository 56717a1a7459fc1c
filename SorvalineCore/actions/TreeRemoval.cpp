/*
 * Deletes a file or a whole folder tree without crossing onto another volume or mount. Work goes
 * through open folder descriptors and single names, so a folder renamed or swapped on the way
 * cannot redirect the deletion. `removeTree` walks depth first with its own stack, emptying each
 * folder before removing it from the one that holds it. A failure below the top does not stop the
 * walk; the first one is kept and returned at the end, so an error can come back with much of the
 * tree already gone.
 */
#include "actions/TreeRemoval.h"

#include "platform/VolumeProbe.h"
#include "system/FilePaths.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace sorvaline {

namespace {

// The default argument is evaluated at the call, so it picks up errno there. A code of 0 becomes
// EIO, because an error_code of 0 would read as success.
std::error_code errnoCode(int code = errno)
{
    return std::error_code(code > 0 ? code : EIO, std::generic_category());
}

std::vector<std::string> namesIn(int fd, std::error_code& failure)
{
    std::vector<std::string> names;
    // `closedir` closes the descriptor it was given, so the stream gets a duplicate and `fd` stays
    // open for the walk.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir) {
        failure = errnoCode();
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    // `readdir` returns null both at the end and on an error; a cleared errno tells them apart.
    // After an error the names read so far are still returned.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    if (errno != 0)
        failure = errnoCode();
    ::closedir(dir);
    return names;
}

// Opens a folder found in `parentFd` without following a link, and checks it is the one examined.
int openFolder(int parentFd, const std::string& name, const VolumeProbe::EntryStatus& expected,
               VolumeProbe::EntryStatus& opened, std::error_code& failure)
{
    const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        failure = errnoCode();
        return -1;
    }
    const auto self = VolumeProbe::status(fd, "", false);
    // The entry may have been replaced between the examination and the open. Device and inode must
    // both match, or the caller gets EAGAIN and nothing inside is touched.
    if (!self || self->device != expected.device || self->inode != expected.inode) {
        ::close(fd);
        failure = errnoCode(EAGAIN);
        return -1;
    }
    opened = *self;
    return fd;
}

} // namespace

bool isPermissionError(const std::error_code& error)
{
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

std::expected<void, std::error_code> removeTree(const std::filesystem::path& item)
{
    const auto trimmed = trimmedPath(item);
    const std::string name = lastComponent(trimmed);
    // These names do not denote an entry that can be unlinked from its parent: removing "/" or
    // ".." would aim at something other than a child.
    if (name.empty() || name == "/" || name == "." || name == "..")
        return std::unexpected(errnoCode(EINVAL));
    const int parentFd = ::open(deletingLastComponent(trimmed).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return std::unexpected(errnoCode());
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closeParent{parentFd};

    const auto parentStatus = VolumeProbe::status(parentFd, "", false);
    const auto top = VolumeProbe::status(parentFd, name, false);
    if (!parentStatus)
        return std::unexpected(parentStatus.error());
    if (!top)
        return std::unexpected(top.error());
    // A mounted item is refused with EXDEV before anything is deleted.
    if (top->device != parentStatus->device || VolumeProbe::isMountRoot(*top, *parentStatus))
        return std::unexpected(errnoCode(EXDEV));
    if (!S_ISDIR(top->mode)) {
        if (::unlinkat(parentFd, name.c_str(), 0) != 0)
            return std::unexpected(errnoCode());
        return {};
    }

    // One open folder on the path from the top to the current place; `fd` stays open until the
    // folder's children are done, so each level of depth costs a descriptor.
    struct Frame {
        int fd;
        std::string name; // in the frame below, or in parentFd for the first
        VolumeProbe::EntryStatus status;
        std::vector<std::string> children;
        std::size_t next = 0;
    };
    std::error_code firstFailure;
    const auto note = [&](const std::error_code& failure) {
        if (!firstFailure)
            firstFailure = failure;
    };

    std::vector<Frame> stack;
    {
        std::error_code failure;
        VolumeProbe::EntryStatus opened;
        const int fd = openFolder(parentFd, name, *top, opened, failure);
        if (fd < 0)
            return std::unexpected(failure);
        auto children = namesIn(fd, failure);
        if (failure)
            note(failure);
        stack.push_back(Frame{fd, name, opened, std::move(children)});
    }

    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.children.size()) {
            // Copied out and stepped past first: the push_back further down may move the frames
            // and leave `frame` dangling.
            const std::string child = frame.children[frame.next++];
            const auto found = VolumeProbe::status(frame.fd, child, false);
            if (!found) {
                // An entry that vanished since the listing is already in the wanted state.
                if (found.error() != std::errc::no_such_file_or_directory)
                    note(found.error());
                continue;
            }
            if (!S_ISDIR(found->mode)) {
                if (found->device != top->device || VolumeProbe::isMountRoot(*found, frame.status)) {
                    note(errnoCode(EXDEV)); // a file mounted over this one
                    continue;
                }
                if (::unlinkat(frame.fd, child.c_str(), 0) != 0 && errno != ENOENT)
                    note(errnoCode());
                continue;
            }
            if (found->device != top->device || VolumeProbe::isMountRoot(*found, frame.status)) {
                // The mount stays, so removing its parent will fail as well; the EXDEV noted here
                // comes first and is what the caller sees, unless something failed earlier.
                note(errnoCode(EXDEV));
                continue;
            }
            std::error_code failure;
            VolumeProbe::EntryStatus opened;
            const int fd = openFolder(frame.fd, child, *found, opened, failure);
            if (fd < 0) {
                note(failure);
                continue;
            }
            auto children = namesIn(fd, failure);
            if (failure)
                note(failure);
            stack.push_back(Frame{fd, child, opened, std::move(children)});
            continue;
        }
        ::close(frame.fd);
        // The name is copied because pop_back destroys the frame. For a/b, b is removed through
        // the descriptor of a, then a through `parentFd`.
        const std::string finished = frame.name;
        stack.pop_back();
        const int holder = stack.empty() ? parentFd : stack.back().fd;
        if (::unlinkat(holder, finished.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            note(errnoCode());
    }
    if (firstFailure)
        return std::unexpected(firstFailure);
    return {};
}

} // namespace sorvaline
