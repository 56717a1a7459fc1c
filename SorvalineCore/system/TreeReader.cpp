#include "system/TreeReader.h"

#include "model/ByteCount.h"
#include "system/FileTimes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace sorvaline {

namespace {

std::optional<EntryStat> inspectLive(const std::filesystem::path& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    const mode_t type = st.st_mode & S_IFMT;
    EntryStat out;
    out.identity = FileIdentity{static_cast<std::int64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    out.isDirectory = type == S_IFDIR;
    out.isEndpoint = type == S_IFSOCK || type == S_IFIFO;
    out.modified = dateFromFileTime(isLater(st.st_ctim, st.st_mtim) ? st.st_ctim : st.st_mtim);
    return out;
}

std::optional<std::vector<std::string>> listLive(const std::filesystem::path& path)
{
    // No-follow: a folder swapped for a link after it was inspected is not listed through the link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        names.emplace_back(entry->d_name);
    }
    const bool failed = errno != 0;
    ::closedir(dir);
    if (failed)
        return std::nullopt;
    return names;
}

} // namespace

TreeReader TreeReader::live()
{
    return TreeReader{&inspectLive, &listLive};
}

} // namespace sorvaline
