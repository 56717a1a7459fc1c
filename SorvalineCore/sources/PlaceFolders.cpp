#include "sources/PlaceFolders.h"

#include "files/RemovalLeftovers.h"
#include "sources/EntryKind.h"
#include "system/ChildNames.h"

#include <QStringList>

#include <algorithm>
#include <set>

namespace sorvaline {

namespace {

void expand(const PlaceFolders::Found& at, const QStringList& components, qsizetype index, PlaceFolders& out)
{
    if (index == components.size()) {
        out.found.push_back(at);
        return;
    }
    // A setting's folder is one folder's name, read literally.
    const bool literal = at.place && at.place->isNamedBySetting();
    const QString& component = components[index];
    const bool last = index + 1 == components.size();
    auto accepts = [&](EntryKind kind) {
        return kind == EntryKind::directory || (!literal && last && kind == EntryKind::file && component.startsWith(u"*."));
    };
    if (literal || !component.contains(u'*')) {
        PlaceFolders::Found next = at;
        next.url /= component.toStdString();
        if (accepts(entryKind(next.url)))
            expand(next, components, index + 1, out);
        return;
    }
    const VisibleEntries listing = visibleEntries(at.url);
    out.unreadable = out.unreadable || listing.unreadable;
    for (const VisibleEntry& entry : listing.entries) {
        if (!accepts(entry.kind) || !placeComponentMatches(component, entry.name))
            continue;
        PlaceFolders::Found next = at;
        next.url /= entry.name;
        next.matched.push_back(entry.name);
        expand(next, components, index + 1, out);
    }
}

// With `whole`, only the folders that may be offered whole.
PlaceFolders collect(const std::vector<ToolPlace>& places, const std::filesystem::path& home, bool whole)
{
    PlaceFolders out;
    for (const ToolPlace& place : places) {
        if (!isTrustedAnchor(place.anchor, home))
            continue;
        const QStringList components = place.below.split(u'/', Qt::SkipEmptyParts);
        // The home itself is never a tool's folder.
        if (components.isEmpty() && place.anchor == home)
            continue;
        PlaceFolders found;
        expand(PlaceFolders::Found{place.anchor, &place, {}}, components, 0, found);
        out.unreadable = out.unreadable || found.unreadable;
        for (PlaceFolders::Found& folder : found.found)
            if (!whole || holdsOnlyItsToolsData(place, folder.url, home))
                out.found.push_back(std::move(folder));
    }
    return out;
}

} // namespace

PlaceFolders PlaceFolders::of(const std::vector<ToolPlace>& places, const std::filesystem::path& home)
{
    return collect(places, home, true);
}

std::vector<std::filesystem::path> PlaceFolders::urls(const std::vector<ToolPlace>& places,
                                                      const std::filesystem::path& home)
{
    std::vector<std::filesystem::path> out;
    for (Found& found : of(places, home).found)
        out.push_back(std::move(found.url));
    return out;
}

std::vector<std::filesystem::path> PlaceFolders::leftovers(const std::vector<ToolPlace>& places,
                                                           const std::filesystem::path& home)
{
    // The folders that hold each place's last component, each read once.
    std::vector<ToolPlace> holders;
    for (const ToolPlace& place : places) {
        QStringList components = place.below.split(u'/', Qt::SkipEmptyParts);
        if (components.isEmpty())
            continue;
        components.removeLast();
        ToolPlace holder{place.anchor, components.join(u'/')};
        // Read as literally as the place.
        if (place.isNamedBySetting())
            holder.shape = place.shape;
        if (std::find(holders.begin(), holders.end(), holder) == holders.end())
            holders.push_back(std::move(holder));
    }
    std::set<std::filesystem::path> folders;
    // A holder is no place of its own to be offered whole, only read for what a removal left.
    for (Found& found : collect(holders, home, false).found)
        folders.insert(std::move(found.url));
    std::vector<std::filesystem::path> out;
    for (const std::filesystem::path& folder : folders)
        for (const std::string& name : childNames(folder).names) {
            if (!isRemovalLeftoverName(name))
                continue;
            const EntryKind kind = entryKind(folder / name);
            if (kind == EntryKind::file || kind == EntryKind::directory)
                out.push_back(folder / name);
        }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace sorvaline
