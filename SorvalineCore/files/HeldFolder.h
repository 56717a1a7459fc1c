#pragma once
// A folder opened without following a link and kept open, so that what is done in it happens in that
// very folder whatever becomes of its path later. Its identity is the device and inode it had when opened.
#include "files/FileDescriptor.h"
#include "files/SystemCallError.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace sorvaline {

class HeldFolder {
public:
    // Every component of the absolute path must be a real folder: a link anywhere is ELOOP.
    static std::expected<HeldFolder, std::error_code> openWithoutLinks(const std::filesystem::path& folder);
    // Follows links: only for a base the caller takes as given (the home folder and what lies above it).
    static std::expected<HeldFolder, std::error_code> open(const std::filesystem::path& folder);
    // The folder `name` inside this one; a link there is ELOOP.
    std::expected<HeldFolder, std::error_code> openChild(const std::string& name) const;
    // The folder holding this one, reached through "..".
    std::expected<HeldFolder, std::error_code> openParent() const;

    int fd() const { return fd_.get(); }
    dev_t device() const { return device_; }
    ino_t inode() const { return inode_; }
    bool isSameFolder(const struct stat& status) const;

private:
    explicit HeldFolder(FileDescriptor fd);
    static std::expected<HeldFolder, std::error_code> adopt(std::expected<FileDescriptor, SystemCallError> opened);

    FileDescriptor fd_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

} // namespace sorvaline
