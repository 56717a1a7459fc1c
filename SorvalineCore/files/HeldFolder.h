#pragma once
// A folder opened without following a link and kept open, so that what is done in it happens in that
// very folder whatever becomes of its path later. Its identity is the device and inode it had when opened.
#include "files/FileDescriptor.h"
#include "files/FileStatus.h"
#include "files/SystemCallError.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>

namespace sorvaline {

class HeldFolder {
public:
    // Every component of the absolute path must be a real folder: a link anywhere is ELOOP.
    static std::expected<HeldFolder, SystemCallError> openWithoutLinks(const std::filesystem::path& folder);
    // Follows links: only for a base the caller takes as given (the home folder and what lies above it).
    static std::expected<HeldFolder, SystemCallError> open(const std::filesystem::path& folder);
    // The folder `name` inside this one; a link there is ELOOP.
    std::expected<HeldFolder, SystemCallError> openChild(const std::string& name) const;
    // The folder holding this one, reached through "..".
    std::expected<HeldFolder, SystemCallError> openParent() const;

    // The operations below act on an entry `name` directly inside this folder; a name that is empty,
    // "." or "..", or holds a "/", is EINVAL.

    // Creates the folder `name` unless something is there already (which is not an error), then opens
    // it as openChild does. `created` says whether this call made it.
    std::expected<HeldFolder, SystemCallError> makeChild(const std::string& name, mode_t mode,
                                                         bool* created = nullptr) const;
    // The status of `name`, a link described as itself unless `follow` says otherwise.
    std::expected<FileStatus, SystemCallError> childStatus(const std::string& name,
                                                           FollowLinks follow = FollowLinks::no) const;
    // Opens the file `name` with `flags` (O_NOFOLLOW and O_CLOEXEC always added); `mode` when creating.
    std::expected<FileDescriptor, SystemCallError> openChildFile(const std::string& name, int flags,
                                                                 mode_t mode = 0600) const;
    // Removes the folder `name` if it is empty.
    std::expected<void, SystemCallError> removeEmptyChild(const std::string& name) const;
    // Removes the file or link `name`, only while it is still the entry `expected` (device and inode):
    // ESTALE when another took its place.
    std::expected<void, SystemCallError> removeChildFile(const std::string& name, const struct stat& expected) const;
    // Moves `name` to `target` in `into` (this folder or another on the same mount) in one rename that
    // never replaces what is at the target.
    std::expected<void, SystemCallError> moveChild(const std::string& name, const HeldFolder& into,
                                                   const std::string& target) const;

    int fd() const { return fd_.get(); }
    dev_t device() const { return device_; }
    ino_t inode() const { return inode_; }
    bool isSameFolder(const struct stat& status) const;

private:
    explicit HeldFolder(FileDescriptor fd);
    static std::expected<HeldFolder, SystemCallError> adopt(std::expected<FileDescriptor, SystemCallError> opened);

    FileDescriptor fd_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

} // namespace sorvaline
