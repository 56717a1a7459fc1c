#pragma once
// Reads the entries of an open folder, "." and ".." left out, and reports a failed read instead of
// ending as if the folder were complete. getdents64 on Linux, readdir elsewhere.
#include "files/FileDescriptor.h"
#include "files/FileStatus.h"
#include "files/SystemCallError.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvaline {

struct DirectoryEntry {
    std::string_view name; // valid until the next read
    unsigned char type = 0; // a DT_ value; DT_UNKNOWN when the file system does not say
    std::uint64_t inode = 0; // as the folder lists it (a mount's root is listed with what it covers)
};

class DirectoryStream {
public:
    // Reads `folder` without taking it over; the descriptor must stay open while the stream is used.
    explicit DirectoryStream(int folder);
    ~DirectoryStream();
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;

    // The next entry, nothing at the end, or the failure of the read.
    std::expected<std::optional<DirectoryEntry>, SystemCallError> next();
    // The inode the folder gave for its own "." entry, once the stream has read it: tells, without a
    // status call, that the folder read is the one expected (where "." is not read yet, or says
    // otherwise, the status is asked instead).
    std::optional<std::uint64_t> folderInode() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Every name in a folder, hidden ones included, in the file system's order.
std::expected<std::vector<std::string>, SystemCallError> listNames(int folder);
// As above for a path; `follow` says whether a final link is followed.
std::expected<std::vector<std::string>, SystemCallError> listNames(const std::filesystem::path& folder,
                                                                   FollowLinks follow);

} // namespace sorvaline
