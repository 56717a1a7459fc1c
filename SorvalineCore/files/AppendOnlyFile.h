#pragma once
// A log that is only ever appended to. It is opened at its path without following a link at the name and
// without blocking, kept private (0600), and taken only when it is a regular file: a pipe, a device or a
// folder put in its place is neither written nor changed.
#include "files/FileDescriptor.h"
#include "files/SystemCallError.h"

#include <QByteArray>

#include <expected>
#include <filesystem>

namespace sorvaline {

class AppendOnlyFile {
public:
    // Creates the missing folders above it and the file itself when it is not there. Anything but a
    // regular file at the path is EINVAL; a link there is ELOOP.
    static std::expected<AppendOnlyFile, SystemCallError> open(const std::filesystem::path& url);

    // Whether this open made the file: its folder then needs syncing for the file to last.
    bool created() const { return created_; }
    // An exclusive flock, waited for as long as it takes; released when the file is closed. ESTALE when,
    // once it is held, the file at the path is no longer the one open (renamed over or removed while the
    // lock was awaited): what would be written then is lost, so open again.
    std::expected<void, SystemCallError> lock() const;
    // Whether the last line lacks its line feed, as after a crash in the middle of an append.
    std::expected<bool, SystemCallError> endsMidLine() const;
    // Truncates to just after the last line feed (to nothing when there is none). Looks backwards a block
    // at a time: an unfinished line may be as long as the file.
    std::expected<void, SystemCallError> cutPartialLine() const;
    // Writes every byte at the end.
    std::expected<void, SystemCallError> append(const QByteArray& bytes) const;
    // Forces what was written to stable storage.
    std::expected<void, SystemCallError> sync() const;

private:
    AppendOnlyFile(FileDescriptor fd, bool created, std::filesystem::path url)
        : fd_(std::move(fd)), created_(created), url_(std::move(url))
    {
    }

    FileDescriptor fd_;
    bool created_ = false;
    std::filesystem::path url_;
};

} // namespace sorvaline
