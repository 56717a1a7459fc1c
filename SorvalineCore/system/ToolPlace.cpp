#include "system/ToolPlace.h"

#include "files/FilePaths.h"
#include "files/FileStatus.h"
#include "files/PathRelations.h"

#include <sys/stat.h>
#include <unistd.h>

namespace sorvaline {

std::filesystem::path ToolPlace::folder() const
{
    return below.isEmpty() ? anchor : anchor / below.toStdString();
}

bool placeComponentMatches(const QString& component, const std::string& name)
{
    if (component == QLatin1String("*"))
        return true;
    const std::string text = component.toStdString();
    if (text.starts_with("*.")) {
        const std::string_view ending = std::string_view(text).substr(1);
        return name.size() > ending.size() && name.ends_with(ending);
    }
    return text == name;
}

bool isSystemFolder(const std::filesystem::path& path)
{
    static const char* const systemFolders[] = {"/usr", "/etc", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32",
                                                "/boot", "/proc", "/sys", "/dev", "/run", "/var"};
    // A top-level folder is never one tool's own.
    if (urlPathComponents(path).size() < 3)
        return true;
    for (const char* folder : systemFolders)
        if (pathIsSameOrInside(path, folder))
            return true;
    return false;
}

bool isTrustedAnchor(const std::filesystem::path& anchor, const std::filesystem::path& home)
{
    const std::filesystem::path path = trimmedPath(anchor);
    if (!path.is_absolute() || hasDotComponent(path))
        return false;
    if (path == trimmedPath(home))
        return true;
    if (pathIsSameOrInside(home, path) || isSystemFolder(path))
        return false;
    // A link anywhere on the way could lead removal into somebody else's folder.
    const auto resolved = resolvedPath(path);
    if (!resolved || resolved->native() != path.native())
        return false;
    const auto status = statusOf(path, FollowLinks::no);
    return status && status->isDirectory() && status->stat.st_uid == ::getuid();
}

} // namespace sorvaline
