/*
 * Turns a tool's places into the paths they name on disk. Each place becomes a list of steps that
 * expand walks recursively from its anchor, adding paths, matched names and the unreadable flag to
 * one PlaceFolders. collect runs this place by place and, for of and urls, keeps just what
 * holdsOnlyItsToolsData accepts. leftovers reuses the walk without that filter to reach the
 * parents of places, then searches them by name.
 */
#include "sources/PlaceFolders.h"

#include "files/RemovalLeftovers.h"
#include "sources/EntryKind.h"
#include "system/ChildNames.h"

#include <QStringList>

#include <algorithm>
#include <set>

namespace sorvaline {

namespace {

// Goes depth first, one step per call. `at` is the path so far, copied for each branch so that
// siblings never share `matched`: pattern step "*.log" below "logs" finds logs/a.log with matched
// {"a.log"}.
void expand(const PlaceFolders::Found& at, const std::vector<PlaceStep>& steps, std::size_t index, PlaceFolders& out)
{
    if (index == steps.size()) {
        out.found.push_back(at);
        return;
    }
    // A name a value gave is one folder's name, read literally.
    const PlaceStep& step = steps[index];
    const bool last = index + 1 == steps.size();
    // A step before the last must be a folder, or the walk could not go on below it. A file counts
    // only at the end, for a non-literal "*." name; a plain "*" takes folders alone.
    auto accepts = [&](EntryKind kind) {
        return kind == EntryKind::directory || (!step.literal && last && kind == EntryKind::file && step.name.starts_with("*."));
    };
    if (!step.isPattern()) {
        PlaceFolders::Found next = at;
        next.url /= step.name;
        if (accepts(entryKind(next.url)))
            expand(next, steps, index + 1, out);
        return;
    }
    const VisibleEntries listing = visibleEntries(at.url);
    out.unreadable = out.unreadable || listing.unreadable;
    for (const VisibleEntry& entry : listing.entries) {
        if (!accepts(entry.kind) || !step.matches(entry.name))
            continue;
        PlaceFolders::Found next = at;
        next.url /= entry.name;
        next.matched.push_back(entry.name);
        expand(next, steps, index + 1, out);
    }
}

// With `whole`, only the folders that may be offered whole.
PlaceFolders collect(const std::vector<ToolPlace>& places, const std::filesystem::path& home, bool whole)
{
    PlaceFolders out;
    for (const ToolPlace& place : places) {
        if (!isTrustedAnchor(place.anchor, home))
            continue;
        const std::vector<PlaceStep> steps = place.steps();
        // The home itself is never a tool's folder.
        if (steps.empty() && place.anchor == home)
            continue;
        // Gathered apart from `out` because the filter below needs this place. An unreadable
        // folder is reported even when the paths found are then dropped.
        PlaceFolders found;
        expand(PlaceFolders::Found{place.anchor, &place, {}}, steps, 0, found);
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
    // The range refers to a member of the temporary result, which keeps that result alive for the
    // loop, so the paths can be moved out.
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
        // "a/b" gives a holder at "a" with the same `given`; an empty `below` steps up from
        // `given` instead. With neither there is no last component to take off.
        ToolPlace holder{place.anchor, {}};
        if (!components.isEmpty()) {
            components.removeLast();
            holder.below = components.join(u'/');
            holder.given = place.given;
        } else if (!place.given.empty()) {
            holder.given = place.given.parent_path();
        } else {
            continue;
        }
        // Read as literally as the place.
        if (place.isNamedBySetting())
            holder.shape = place.shape;
        if (std::find(holders.begin(), holders.end(), holder) == holders.end())
            holders.push_back(std::move(holder));
    }
    // Different holders can lead to the same folder; the set keeps it once, so no leftover is
    // listed twice.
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
