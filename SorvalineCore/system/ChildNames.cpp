#include "system/ChildNames.h"

#include "system/MeasureFaults.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sorvaline {

ChildNames childNames(const std::filesystem::path& folder)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        // Only a place that is really not there is empty; one that cannot be looked at is unreadable.
        return ChildNames{{}, errno != ENOENT && errno != ENOTDIR};
    }
    const MeasureFaults* faults = MeasureFaults::current();
    if (faults && faults->openDirectory && faults->openDirectory(folder) != 0)
        return ChildNames{{}, true};

    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return ChildNames{{}, true};
    }
    ChildNames out;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            out.unreadable = errno != 0;
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        out.names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    if (out.unreadable)
        out.names.clear();
    return out;
}

} // namespace sorvaline
