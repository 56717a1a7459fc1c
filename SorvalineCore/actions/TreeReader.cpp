/*
 * Supplies a `TreeReader` with the two functions that read the real file system, one examining an
 * entry and one listing a folder; both turn a failure into nullopt.
 */
#include "actions/TreeReader.h"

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
    const struct stat& st = status->stat;
    const mode_t type = st.st_mode & S_IFMT;
    EntryStat out;
    out.identity = FileIdentity{static_cast<std::int64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    out.isDirectory = type == S_IFDIR;
    out.isEndpoint = type == S_IFSOCK || type == S_IFIFO;
    // The later of the two times counts: a program can set the modification time back, but doing
    // so moves the change time forward.
    out.modified = dateFromFileTime(isLater(st.st_ctim, st.st_mtim) ? st.st_ctim : st.st_mtim);
    out.mountID = status->mountID;
    return out;
}

std::optional<std::vector<std::string>> listLive(const std::filesystem::path& path)
{
    // No-follow: a folder swapped for a link after it was inspected is not listed through the link.
    auto names = listNames(path, FollowLinks::no);
    // An unreadable folder gives nullopt, so it stays distinct from an empty one.
    if (!names)
        return std::nullopt;
    return std::move(*names);
}

} // namespace

TreeReader TreeReader::live()
{
    return TreeReader{&inspectLive, &listLive};
}

} // namespace sorvaline
