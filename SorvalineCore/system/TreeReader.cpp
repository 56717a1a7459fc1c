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
    const struct stat& st = status->stat;
    const mode_t type = st.st_mode & S_IFMT;
    EntryStat out;
    out.identity = FileIdentity{static_cast<std::int64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    out.isDirectory = type == S_IFDIR;
    out.isEndpoint = type == S_IFSOCK || type == S_IFIFO;
    out.modified = dateFromFileTime(isLater(st.st_ctim, st.st_mtim) ? st.st_ctim : st.st_mtim);
    out.mountID = status->mountID;
    return out;
}

std::optional<std::vector<std::string>> listLive(const std::filesystem::path& path)
{
    // No-follow: a folder swapped for a link after it was inspected is not listed through the link.
    auto names = listNames(path, FollowLinks::no);
    if (!names)
        return std::nullopt;
    return std::move(*names);
}

} // namespace

void walkReader(const TreeReader& reader, const std::filesystem::path& root, const ReaderVisitor& visitor)
{
    // An explicit stack: a deep tree cannot exhaust the call stack.
    std::vector<std::filesystem::path> folders{root};
    while (!folders.empty()) {
        const std::filesystem::path folder = std::move(folders.back());
        folders.pop_back();
        const auto names = reader.list(folder);
        if (!visitor.listed(folder, names))
            return;
        if (!names)
            continue;
        for (const std::string& name : *names) {
            std::filesystem::path childPath = folder / name;
            const auto child = reader.inspect(childPath);
            switch (visitor.entry(folder, name, child)) {
            case ReaderStep::stop:
                return;
            case ReaderStep::descend:
                folders.push_back(std::move(childPath));
                break;
            case ReaderStep::next:
                break;
            }
        }
    }
}

TreeReader TreeReader::live()
{
    return TreeReader{&inspectLive, &listLive};
}

} // namespace sorvaline
