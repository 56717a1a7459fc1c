/*
 * Works out where a tool's folder lies and decides whether a folder placed by a value holds
 * nothing but that tool's data. Paths are judged first, by text, by file identity and with links
 * resolved; holdsOnlyItsToolsData then walks the contents with ContentCheck against the tool's
 * ToolShape. Doubt counts as refusal: an unreadable entry, an unresolved path or another owner
 * each give false.
 */
#include "system/ToolPlace.h"

#include "files/FileIdentity.h"
#include "files/FilePaths.h"
#include "files/FileStatus.h"
#include "files/PathRelations.h"
#include "files/TreeWalker.h"
#include "system/ToolShape.h"

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace sorvaline {

std::filesystem::path ToolPlace::folder() const
{
    // Joining an empty path would add a trailing slash, so empty parts are left out.
    const std::filesystem::path base = given.empty() ? anchor : anchor / given;
    return below.isEmpty() ? base : base / below.toStdString();
}

std::vector<PlaceStep> ToolPlace::steps() const
{
    std::vector<PlaceStep> out;
    // A trailing slash gives an empty component and an absolute path a "/" one; neither is a step.
    // Steps from given are literal, while those from below may be patterns unless a setting named
    // the place.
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
            // Dropping the last component is right only for a real folder: after a link, ".."
            // leads to the parent of the link's target. For /a/b/../c, /a/b is checked, then the
            // result goes back to /a and on to /a/c. A missing /a/b gives no value.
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
        // "*.log" leaves the ending ".log", so "a.log" matches, but ".log" does not because
        // something must stand before the ending.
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
    // The home is accepted here because the next test refuses whatever is or holds the home.
    if (path == trimmedPath(home))
        return true;
    if (pathIsSameOrInside(home, path) || isSystemFolder(path) || isOrHolds(path, home))
        return false;
    // A link anywhere on the way could lead removal into somebody else's folder.
    const auto resolved = resolvedPath(path);
    if (!resolved || resolved->native() != path.native())
        return false;
    const auto status = statusOf(path, FollowLinks::no);
    // A folder owned by another user is refused even if this user can write to it.
    return status && status->isDirectory() && status->stat.st_uid == ::getuid();
}

bool isOrHolds(const std::filesystem::path& folder, const std::filesystem::path& other)
{
    if (pathIsSameOrInside(trimmedPath(other), trimmedPath(folder)))
        return true;
    // The text can differ for one and the same folder, for example through a link, so the folder's
    // identity is also looked for among the resolved parents of the other path. A folder whose
    // status cannot be read counts as not holding it.
    const auto status = statusOf(folder, FollowLinks::yes);
    return status && FileIdentity::chainContains(FileIdentity::resolvedChain(other), FileIdentity::of(status->stat));
}

bool isSystemHome(const std::filesystem::path& home)
{
    const std::filesystem::path path = trimmedPath(home);
    // isSystemFolder also answers true for every top-level folder, which would make a home such as
    // /root a system one. The component count limits the answer to homes inside the listed
    // folders.
    return path == path.root_path() || (isSystemFolder(path) && urlPathComponents(path).size() >= 3);
}

namespace {

// One walk over a folder a value placed, ended at the first entry that makes it somebody's work rather
// than its tool's data. Anything it could not read leaves the answer unknown, which refuses.
class ContentCheck : public WalkVisitor {
public:
    // root is kept as a view, so the caller's path must outlive the walk. Without a shape
    // checkShape_ is false, which lets admitted use shape_ without a null test.
    ContentCheck(std::string_view root, const ToolShape* shape, bool checkShape)
        : root_(root), shape_(shape), checkShape_(checkShape && shape)
    {
    }

    WalkAction visit(const WalkEntry& entry) override
    {
        if (refused_)
            return WalkAction::skip;
        // The extra 1 drops the slash: for root /a/b, the entry /a/b/c/d becomes c/d. The minimum
        // gives an empty text for the root itself instead of a range error.
        const std::string_view relative = entry.path.substr(std::min(entry.path.size(), root_.size() + 1));
        const bool isFolder = S_ISDIR(entry.status.stat.st_mode);
        if (isVersionControlName(entry.name)) {
            // A repository the tool keeps is its own; its insides are the version control's.
            if (shape_ && shape_->keepsRepositoryAt(relative))
                return WalkAction::skip;
            return refuse();
        }
        if (isProjectMarker(entry.name) && !(shape_ && shape_->keepsProjectAt(relative)))
            return refuse();
        if (entry.onOtherMount)
            return refuse();
        if (checkShape_ && !admitted(entry, relative, isFolder))
            return refuse();
        return isFolder ? WalkAction::enter : WalkAction::skip;
    }

    void fail(std::string_view, const SystemCallError&) override { refused_ = true; }

    bool refused() const { return refused_; }

private:
    WalkAction refuse()
    {
        refused_ = true;
        return WalkAction::skip;
    }

    // The shape describes two levels: names at depth 1 must be known to it, those at depth 2 must
    // fit their parent's entry, and deeper ones pass.
    bool admitted(const WalkEntry& entry, std::string_view relative, bool isFolder) const
    {
        const ToolShape::Kind kind = isFolder ? ToolShape::Kind::folder : ToolShape::Kind::file;
        if (entry.depth == 1)
            return shape_->admitted(std::string(entry.name), kind) != nullptr;
        if (entry.depth != 2)
            return true;
        const ToolShape::Entry* top = shape_->admitted(std::string(relative.substr(0, relative.find('/'))),
                                                       ToolShape::Kind::folder);
        // A parent entry that lists nothing below it admits any content. A parent unknown to the
        // shape has already been refused at depth 1.
        if (!top || top->below.empty())
            return true;
        const QString name = QString::fromUtf8(entry.name.data(), qsizetype(entry.name.size()));
        return std::any_of(top->below.begin(), top->below.end(), [&](const ToolShape::Entry& below) {
            return below.kind == kind && below.name.match(name).hasMatch();
        });
    }

    std::string_view root_;
    const ToolShape* shape_;
    bool checkShape_;
    bool refused_ = false;
};

// The folder is reached through no link: below the home, none but the home's own; elsewhere, none at all.
bool reachedThroughNoLink(const std::filesystem::path& folder, const std::filesystem::path& home)
{
    const std::filesystem::path path = trimmedPath(folder);
    const std::filesystem::path trimmedHome = trimmedPath(home);
    const auto real = resolvedPath(path);
    if (!real)
        return false;
    // The home may itself be reached through a link. If /home/u is really /data/u, then /home/u/x
    // must resolve to /data/u/x; any other result means a link below the home.
    if (path != trimmedHome && pathIsInside(path, trimmedHome)) {
        const auto realHome = resolvedPath(trimmedHome);
        return realHome && real->native() == (*realHome / path.lexically_relative(trimmedHome)).native();
    }
    return real->native() == path.native();
}

} // namespace

bool holdsOnlyItsToolsData(const ToolPlace& place, const std::filesystem::path& folder,
                           const std::filesystem::path& home)
{
    // Places not set by a value are accepted without looking at the disk.
    if (!place.isPlacedByValue())
        return true;
    if (isSystemHome(home) || isOrHolds(folder, home) || isSystemFolder(folder))
        return false;
    // The system folder test is repeated on the resolved path, since the given one may hide such a
    // folder behind a link. A folder that does not resolve, a missing one included, is refused.
    if (const auto real = resolvedPath(folder); !real || isSystemFolder(*real))
        return false;
    if (!reachedThroughNoLink(folder, home))
        return false;
    const auto status = statusOf(folder, FollowLinks::no);
    if (!status || status->stat.st_uid != ::getuid())
        return false;
    // A folder that is or holds one of the other places would take their data along.
    if (std::any_of(place.others.begin(), place.others.end(),
                    [&](const std::filesystem::path& other) { return isOrHolds(folder, other); }))
        return false;
    // A place named by a setting needs a shape, as its contents are matched against one. For other
    // values the shape may be missing; then any repository or project marker refuses the folder.
    const ToolShape* shape = ToolShape::of(place.isNamedBySetting() ? place.shape : place.placedBy);
    if (place.isNamedBySetting() && !shape)
        return false;
    // A file is all there is to it (a log a moved state folder holds).
    if (!status->isDirectory())
        return S_ISREG(status->stat.st_mode) && !isProjectMarker(folder.filename().native());
    ContentCheck check(folder.native(), shape, place.isNamedBySetting());
    WalkOptions options;
    // Entries on another mount should reach the visitor, which refuses the folder because of them.
    options.crossMounts = true;
    walkTree(folder, FollowLinks::no, check, options);
    return !check.refused();
}

} // namespace sorvaline
