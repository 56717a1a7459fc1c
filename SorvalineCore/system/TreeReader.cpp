/*
 * Lets one tree walk run on the disk or over substitute reads. When both functions are the ones
 * `live` hands out, `walk` calls walkTree directly; otherwise it wraps them in a WalkReader that
 * turns their answers into the statuses and errors walkTree takes. Statuses convert both ways
 * here, so a visitor can use `entryStat` for real and substitute entries alike.
 */
#include "system/TreeReader.h"

#include "model/ByteCount.h"
#include "system/FileTimes.h"

#include "files/DirectoryStream.h"
#include "files/FileStatus.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace sorvaline {

namespace {

std::optional<EntryStat> inspectLive(const std::filesystem::path& path)
{
    const auto status = statusAt(AT_FDCWD, path.c_str(), FollowLinks::no);
    if (!status)
        return std::nullopt;
    return entryStat(*status);
}

std::optional<std::vector<std::string>> listLive(const std::filesystem::path& path)
{
    // No-follow: a folder swapped for a link after it was inspected is not listed through the link.
    auto names = listNames(path, FollowLinks::no);
    if (!names)
        return std::nullopt;
    return std::move(*names);
}

timespec fileTime(const QDateTime& date)
{
    const qint64 ms = date.isValid() ? date.toMSecsSinceEpoch() : 0;
    // Rounds down, so the nanosecond part stays non-negative before 1970 too: -1500 ms gives -2 s
    // and 500,000,000 ns.
    const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    return timespec{time_t(seconds), long((ms - seconds * 1000) * 1'000'000)};
}

// A substitute's inspection as the walk reads statuses; `entryStat` gives back what it said.
FileStatus statusOf(const EntryStat& entry)
{
    FileStatus status;
    status.stat.st_dev = dev_t(entry.identity.device);
    status.stat.st_ino = ino_t(entry.identity.inode);
    // The directory flag wins over the endpoint flag; an entry with neither, a link included,
    // becomes a regular file, and a named pipe becomes a socket.
    status.stat.st_mode = entry.isDirectory ? S_IFDIR : entry.isEndpoint ? S_IFSOCK : S_IFREG;
    status.stat.st_mtim = fileTime(entry.modified);
    // Equal times make `entryStat`, which takes the later of the two, return the substitute's
    // date.
    status.stat.st_ctim = status.stat.st_mtim;
    status.mountID = entry.mountID;
    return status;
}

} // namespace

EntryStat entryStat(const FileStatus& status)
{
    const struct stat& st = status.stat;
    const mode_t type = st.st_mode & S_IFMT;
    EntryStat out;
    out.identity = FileIdentity{static_cast<std::int64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    out.isDirectory = type == S_IFDIR;
    out.isEndpoint = type == S_IFSOCK || type == S_IFIFO;
    out.modified = dateFromFileTime(isLater(st.st_ctim, st.st_mtim) ? st.st_ctim : st.st_mtim);
    out.mountID = status.mountID;
    return out;
}

bool TreeReader::isLive() const
{
    using InspectFunction = std::optional<EntryStat> (*)(const std::filesystem::path&);
    using ListFunction = std::optional<std::vector<std::string>> (*)(const std::filesystem::path&);
    // `target` gives a pointer only when the std::function holds exactly this pointer type, so a
    // lambda that merely calls inspectLive counts as a substitute.
    const auto* inspectTarget = inspect.target<InspectFunction>();
    const auto* listTarget = list.target<ListFunction>();
    return inspectTarget && *inspectTarget == &inspectLive && listTarget && *listTarget == &listLive;
}

WalkEnd TreeReader::walk(const std::filesystem::path& root, WalkVisitor& visitor, WalkOptions options) const
{
    if (isLive())
        return walkTree(root, FollowLinks::no, visitor, options);
    // A substitute says only whether a read worked, not why one failed.
    const WalkReader reader{
        [this](const std::filesystem::path& path) -> std::expected<FileStatus, SystemCallError> {
            const auto entry = inspect(path);
            if (!entry)
                return std::unexpected(SystemCallError{"lstat", EIO});
            return statusOf(*entry);
        },
        [this](const std::filesystem::path& path) -> std::expected<std::vector<std::string>, SystemCallError> {
            auto names = list(path);
            if (!names)
                return std::unexpected(SystemCallError{"getdents64", EIO});
            return std::move(*names);
        }};
    // The pointer is to a local that lives until walkTree returns; `options` is a copy, so the
    // caller's own is untouched.
    options.reader = &reader;
    return walkTree(root, FollowLinks::no, visitor, options);
}

TreeReader TreeReader::live()
{
    return TreeReader{&inspectLive, &listLive};
}

} // namespace sorvaline
