#include "system/OpenFileProbe.h"

#include <sys/stat.h>

namespace sorvaline::OpenFileProbe {

PathKind pathKind(const std::filesystem::path& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return PathKind::missing;
    if (S_ISDIR(st.st_mode))
        return PathKind::directory;
    if (S_ISREG(st.st_mode))
        return PathKind::regularFile;
    return PathKind::other;
}

} // namespace sorvaline::OpenFileProbe
