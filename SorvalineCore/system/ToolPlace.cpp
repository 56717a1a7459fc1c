#include "system/ToolPlace.h"

#include "files/FileIdentity.h"
#include "files/FilePaths.h"
#include "files/FileStatus.h"
#include "files/PathRelations.h"
#include "system/ChildNames.h"
#include "system/ToolShape.h"

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace sorvaline {

std::filesystem::path ToolPlace::folder() const
{
    const std::filesystem::path base = given.empty() ? anchor : anchor / given;
    return below.isEmpty() ? base : base / below.toStdString();
}

std::vector<PlaceStep> ToolPlace::steps() const
{
    std::vector<PlaceStep> out;
    for (const auto& component : given)
        if (const std::string name = component.native(); !name.empty() && name != "/")
            out.push_back(PlaceStep{name, true});
    for (const QString& component : below.split(u'/', Qt::SkipEmptyParts))
        out.push_back(PlaceStep{component.toStdString(), isNamedBySetting()});
    return out;
}

bool PlaceStep::matches(const std::string& entry) const
{
    return literal ? name == entry : placeComponentMatches(QString::fromStdString(name), entry);
}

std::optional<std::filesystem::path> settledValue(const std::filesystem::path& value)
{
    if (!value.is_absolute())
        return std::nullopt;
    std::filesystem::path out("/");
    for (const auto& component : value.relative_path()) {
        const std::string& name = component.native();
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            const auto status = statusOf(out, FollowLinks::no);
            if (!status || !status->isDirectory())
                return std::nullopt;
            out = out.parent_path();
            continue;
        }
        out /= name;
    }
    return out;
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
    if (pathIsSameOrInside(home, path) || isSystemFolder(path) || isOrHolds(path, home))
        return false;
    // A link anywhere on the way could lead removal into somebody else's folder.
    const auto resolved = resolvedPath(path);
    if (!resolved || resolved->native() != path.native())
        return false;
    const auto status = statusOf(path, FollowLinks::no);
    return status && status->isDirectory() && status->stat.st_uid == ::getuid();
}

bool isOrHolds(const std::filesystem::path& folder, const std::filesystem::path& other)
{
    if (pathIsSameOrInside(trimmedPath(other), trimmedPath(folder)))
        return true;
    const auto status = statusOf(folder, FollowLinks::yes);
    return status && FileIdentity::chainContains(FileIdentity::resolvedChain(other), FileIdentity::of(status->stat));
}

bool holdsOnlyItsToolsData(const ToolPlace& place, const std::filesystem::path& folder,
                           const std::filesystem::path& home)
{
    if (!place.isNamedBySetting())
        return true;
    if (isOrHolds(folder, home) || isSystemFolder(folder))
        return false;
    if (const auto real = resolvedPath(folder); !real || isSystemFolder(*real))
        return false;
    if (std::any_of(place.others.begin(), place.others.end(),
                    [&](const std::filesystem::path& other) { return isOrHolds(folder, other); }))
        return false;
    const ToolShape* shape = ToolShape::of(place.shape);
    const ChildNames entries = childNames(folder);
    return shape && !entries.unreadable && std::all_of(entries.names.begin(), entries.names.end(), [&](const std::string& name) {
        return !ToolShape::marksProject(name) && shape->admits(name);
    });
}

} // namespace sorvaline
