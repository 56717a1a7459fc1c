#include "platform/linux/UseRegions.h"


#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <unistd.h>

namespace sorvaline::inuse {

using namespace proc;

namespace {

// A folder name as the kernel keeps it for lowerdir, upperdir and workdir: a backslash takes the next
// character as it is, and one left alone at the end is dropped; an unescaped colon separates lower
// folders, two of them the data-only ones.
std::vector<std::string> unescapedNames(const std::string& text, bool several)
{
    std::vector<std::string> names(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            if (++i < text.size())
                names.back().push_back(text[i]);
        } else if (several && text[i] == ':') {
            names.emplace_back();
        } else {
            names.back().push_back(text[i]);
        }
    }
    return names;
}

} // namespace

// Each value is written with octal escapes for a space, tab, line feed, comma, equals sign or backslash.
// lowerdir+ and datadir+ name one folder each, as given: their backslashes are the name's own.
std::vector<OverlayLayer> overlayLayers(std::string_view options)
{
    std::vector<OverlayLayer> layers;
    for (const auto& [key, value] : mountOptions(options)) {
        if (!value)
            continue;
        if (key == "lowerdir") {
            for (auto& name : unescapedNames(*value, true))
                if (!name.empty())
                    layers.push_back({OverlayLayer::lower, std::move(name)});
        } else if (key == "lowerdir+" || key == "datadir+") {
            layers.push_back({OverlayLayer::lower, *value});
        } else if (key == "upperdir" || key == "workdir") {
            layers.push_back({key == "upperdir" ? OverlayLayer::upper : OverlayLayer::work,
                              unescapedNames(*value, false).front()});
        }
    }
    return layers;
}

bool UseRegions::placeTarget(const std::string& real, bool folder)
{
    const FileDescriptor fd(::open(real.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd)
        return false;
    std::optional<Located> located;
    const auto place = spaces_.placeDescriptor(fd.get(), &located);
    if (!place || !located || located->directory != folder)
        return false;
    real_ = real;
    targetPlace_ = *place;
    target_ = located->identity;
    regions_ = {{place->device, place->path, !folder, true}};
    return true;
}

bool UseRegions::targetMoved() const
{
    // Not held open meanwhile: a question about a folder of our own would find it held by us.
    const FileDescriptor fd(::open(real_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd)
        return true;
    std::optional<Located> located;
    const auto place = spaces_.placeDescriptor(fd.get(), &located);
    return !place || !located || located->identity != target_ || place->device != targetPlace_.device
        || place->path != targetPlace_.path;
}

bool UseRegions::contains(const Place& place) const
{
    return std::ranges::any_of(regions_, [&](const Region& region) {
        return region.device == place.device
            && (region.exact ? place.path == region.path : isAtOrBelow(place.path, region.path));
    });
}

Verdict UseRegions::judge(const Place& place) const
{
    if (contains(place))
        return Verdict::holds;
    return unplaceable(place.device) ? Verdict::failed : Verdict::clear;
}

bool UseRegions::below(const Place& place) const
{
    return std::ranges::any_of(regions_, [&](const Region& region) {
        return !region.target && region.device == place.device && region.path != place.path
            && isAtOrBelow(region.path, place.path);
    });
}

bool UseRegions::mayShowTarget(const MountTable::Entry& mount, const std::string& real, bool rootCounts) const
{
    if (mount.fileSystemType == "overlay") {
        const std::filesystem::path own = mount.mountPoint.parent_path();
        return std::ranges::any_of(overlayLayers(mount.superOptions), [&](const OverlayLayer& layer) {
            // Named relative to container storage's folder, or by a container that has it as its root
            // and names nothing we could find.
            if (!layer.path.starts_with('/') && (mount.mountPoint == "/" || own == "/"))
                return false;
            const std::string path = normalizedPath(
                layer.path.starts_with('/') ? std::filesystem::path(layer.path) : own.parent_path() / layer.path);
            // Where our namespace shows a folder by that name, its place tells; else only its name.
            const Space* ours = spaces_.own();
            const FileDescriptor fd = ours ? ours->open(path, O_PATH | O_DIRECTORY, RESOLVE_NO_MAGICLINKS) : FileDescriptor();
            if (const auto place = fd ? spaces_.placeDescriptor(fd.get()) : std::nullopt)
                return contains(*place) || holdsBelow(*place);
            return isAtOrBelow(path, real) || isAtOrBelow(real, path);
        });
    }
    const Place place{deviceOf(mount), normalizedPath(mount.root)};
    return contains(place) || ((rootCounts || place.path != "/") && holdsBelow(place));
}

bool UseRegions::overlayApart(const MountTable::Entry& overlay) const
{
    const Space* ours = spaces_.own();
    const std::filesystem::path own = overlay.mountPoint.parent_path();
    const auto layers = overlayLayers(overlay.superOptions);
    // A table we read names it where its names settle nothing.
    if (const auto shut = shutAway_.find(deviceOf(overlay));
        shut != shutAway_.end() && !shut->second && !layers_.contains(deviceOf(overlay)))
        return false;
    return ours && !layers.empty() && std::ranges::all_of(layers, [&](const OverlayLayer& layer) {
        if (!layer.path.starts_with('/') && (overlay.mountPoint == "/" || own == "/"))
            return false;
        const std::string path = normalizedPath(
            layer.path.starts_with('/') ? std::filesystem::path(layer.path) : own.parent_path() / layer.path);
        const FileDescriptor fd = ours->open(path, O_PATH | O_DIRECTORY, RESOLVE_NO_MAGICLINKS);
        if (fd) {
            const auto place = spaces_.placeDescriptor(fd.get());
            return place && !contains(*place) && !holdsBelow(*place);
        }
        const auto places = shutAwayPlaces(*ours, overlay, path);
        return places && apartFromRegions(*places);
    });
}

bool UseRegions::holdsBelow(const Place& place) const
{
    return std::ranges::any_of(regions_, [&](const Region& region) {
        return region.device == place.device && isAtOrBelow(region.path, place.path);
    });
}

bool UseRegions::relevant(dev_t device) const
{
    return unplaceable_.contains(device)
        || std::ranges::any_of(regions_, [&](const Region& region) { return region.device == device; });
}

bool UseRegions::onlyTargetOn(dev_t device) const
{
    return !unplaceable_.contains(device)
        && std::ranges::all_of(regions_, [&](const Region& region) { return region.target || region.device != device; });
}

bool UseRegions::add(Region region)
{
    if (std::ranges::find(regions_, region) != regions_.end())
        return false;
    regions_.push_back(std::move(region));
    return true;
}

UseRegions::Signature UseRegions::signature() const
{
    return {regions_.size(), unplaceable_.size(), mountUsesTarget_};
}

// A mount whose mount point lies in a region shows its own folder there; an overlay built on a
// folder that holds a region shows that region at the same place below its top, and one built on
// a folder inside a region uses the asked folder as long as it is mounted.
void UseRegions::compute()
{
    regions_.resize(1);
    unplaceable_.clear();
    mountUsesTarget_ = false;
    placeOverlays();
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [key, space] : spaces_.all()) {
            for (const auto& entry : space->table.entries()) {
                if (entry.fileSystemType == "overlay")
                    grew = overlayRegions(entry) || grew;
                const auto parent = space->byID.find(entry.parentID);
                if (parent == space->byID.end())
                    continue;
                const auto point = placeByName(*parent->second, entry.mountPoint.native());
                if (point && contains(*point))
                    grew = add({deviceOf(entry), normalizedPath(entry.root), false, false}) || grew;
            }
        }
    }
}

// Each overlay's layers are placed once per file system, from the first namespace that can: the one
// whose table shows where it was mounted, rather than a container's, where it is the root. One that no
// namespace places may use the asked folder where a name of its folders leads into or above it.
void UseRegions::placeOverlays()
{
    // Followed anew each time: a namespace learnt since may show a mount in a shut folder.
    shutAway_.clear();
    std::vector<std::pair<dev_t, std::vector<Place>>> unplaced;
    for (const auto& [key, space] : spaces_.all())
        for (const auto& entry : space->table.entries()) {
            const dev_t device = deviceOf(entry);
            if (entry.fileSystemType != "overlay" || layers_.contains(device))
                continue;
            std::vector<Place> named;
            if (auto placed = placeLayers(*space, entry, named)) {
                layers_.emplace(device, std::move(*placed));
                continue;
            }
            // Shut away only where every table that shows where it is mounted says so; one that shows it
            // as its root tells nothing against.
            auto shut = shutAwayLayers(*space, entry);
            if (const auto known = shutAway_.find(device); known == shutAway_.end()) {
                if (shut || entry.mountPoint != "/")
                    shutAway_.emplace(device, std::move(shut));
            } else if (!shut) {
                if (entry.mountPoint != "/")
                    known->second.reset();
            } else if (known->second) {
                known->second->insert(known->second->end(), shut->begin(), shut->end());
            }
            unplaced.emplace_back(device, std::move(named));
        }
    std::map<dev_t, bool> unconfirmed;
    for (const auto& [device, named] : unplaced)
        if (!shutAwayFromRegions(device))
            unconfirmed[device] = unconfirmed[device]
                || std::ranges::any_of(named, [&](const Place& place) { return contains(place) || holdsBelow(place); });
    mountMayUseTarget_ = std::ranges::any_of(
        unconfirmed, [&](const auto& overlay) { return overlay.second && !layers_.contains(overlay.first); });
}

bool UseRegions::overlayRegions(const MountTable::Entry& overlay)
{
    const auto found = layers_.find(deviceOf(overlay));
    if (found == layers_.end()) {
        if (!shutAwayFromRegions(deviceOf(overlay)))
            unplaceable_.insert(deviceOf(overlay));
        return false;
    }
    bool grew = false;
    for (const auto& [work, place] : found->second) {
        if (contains(place)) {
            mountUsesTarget_ = true;
            continue;
        }
        const auto regions = regions_;
        for (const auto& region : regions) {
            if (region.device != place.device || region.path == place.path || !isAtOrBelow(region.path, place.path))
                continue;
            if (work) {
                mountUsesTarget_ = true;
                continue;
            }
            const std::string below = place.path == "/" ? region.path : region.path.substr(place.path.size());
            grew = add({deviceOf(overlay), below, region.exact, false}) || grew;
        }
    }
    return grew;
}

// The layers of an overlay as the namespace that shows it names them, each confirmed to be the folder
// the overlay uses: the name of a folder may lead elsewhere since the mount (renamed, or named relative
// to a folder we must guess). Its top folder (upper, else first lower) is the one whose inode its root
// shows, which also tells from which folder relative names were given; a folder below it must not have
// changed since the overlay made its work folder, as it does when it is made or moved in under the name.
// `named`: where the names lead, taken as they were most likely given.
std::optional<std::vector<std::pair<bool, Place>>> UseRegions::placeLayers(const Space& space,
                                                                           const MountTable::Entry& overlay,
                                                                           std::vector<Place>& named) const
{
    const auto layers = overlayLayers(overlay.superOptions);
    const auto relative = [](const OverlayLayer& layer) { return !layer.path.starts_with('/'); };
    const auto top = std::ranges::find(layers, OverlayLayer::upper, &OverlayLayer::kind) != layers.end()
        ? std::ranges::find(layers, OverlayLayer::upper, &OverlayLayer::kind)
        : std::ranges::find(layers, OverlayLayer::lower, &OverlayLayer::kind);
    if (top == layers.end())
        return std::nullopt;
    const auto open = [&](const std::string& name) {
        return space.open(name, O_PATH | O_DIRECTORY, RESOLVE_NO_MAGICLINKS);
    };
    const auto facts = [](const FileDescriptor& fd) {
        int error = 0;
        return fd ? locate(fd.get(), "", AT_EMPTY_PATH, error) : std::nullopt;
    };
    // The folders relative names may start from: container storage mounts from the folder above the
    // container's own, then any other folder above the mount point.
    std::vector<std::string> bases = {std::string()};
    if (std::ranges::any_of(layers, relative)) {
        bases.clear();
        if (overlay.mountPoint != "/")
            for (std::filesystem::path up = overlay.mountPoint.parent_path();; up = up.parent_path()) {
                bases.push_back(normalizedPath(up));
                if (up == up.parent_path())
                    break;
            }
        if (bases.size() > 1)
            std::swap(bases[0], bases[1]);
    }
    const auto from = [&](const OverlayLayer& layer, const std::string& base) {
        return relative(layer) ? normalizedPath(std::filesystem::path(base) / layer.path) : layer.path;
    };
    if (!bases.empty())
        for (const auto& layer : layers) {
            const FileDescriptor fd = open(from(layer, bases.front()));
            if (auto place = fd ? spaces_.placeDescriptor(fd.get()) : std::nullopt)
                named.push_back(std::move(*place));
        }
    const auto shown = facts(open(overlay.mountPoint.native()));
    if (!shown || shown->mountID != overlay.mountID)
        return std::nullopt;
    for (const auto& base : bases) {
        const auto topFacts = facts(open(from(*top, base)));
        if (!topFacts || topFacts->identity.inode != shown->identity.inode)
            continue;
        std::optional<std::int64_t> made;
        if (const auto work = std::ranges::find(layers, OverlayLayer::work, &OverlayLayer::kind); work != layers.end())
            if (const auto inside = facts(open(from(*work, base) + "/work")))
                made = inside->born;
        std::vector<std::pair<bool, Place>> placed;
        for (auto layer = layers.begin(); layer != layers.end(); ++layer) {
            const FileDescriptor fd = open(from(*layer, base));
            std::optional<Located> found;
            auto place = fd ? spaces_.placeDescriptor(fd.get(), &found) : std::nullopt;
            if (!place || !found)
                return std::nullopt;
            if (layer->kind == OverlayLayer::lower && layer != top && (!made || found->changed > *made))
                return std::nullopt;
            placed.emplace_back(layer->kind == OverlayLayer::work, std::move(*place));
        }
        return placed;
    }
    return std::nullopt;
}

// An overlay's folders the asker may not open (a root engine's storage, shut to the user) are still placed
// this far by the names its options give: each inside a folder the asker may not search. The asked path
// and every region the asker reached lie outside such a folder, unless its place holds them.
std::optional<std::vector<Place>> UseRegions::shutAwayLayers(const Space& space, const MountTable::Entry& overlay) const
{
    const auto layers = overlayLayers(overlay.superOptions);
    const Space* ours = spaces_.own();
    if (layers.empty() || !ours)
        return std::nullopt;
    std::vector<Place> folders;
    for (const auto& layer : layers) {
        // Absolute names are the mounting namespace's: where the overlay shows only as a container's root,
        // ours is the nearest to it. Relative ones start from the folder above the container's own.
        const bool root = overlay.mountPoint == "/";
        std::filesystem::path name = layer.path;
        if (!layer.path.starts_with('/')) {
            if (root || overlay.mountPoint.parent_path() == "/")
                return std::nullopt;
            name = overlay.mountPoint.parent_path().parent_path() / layer.path;
        }
        const auto places = shutAwayPlaces(root ? *ours : space, overlay, normalizedPath(name));
        if (!places)
            return std::nullopt;
        folders.insert(folders.end(), places->begin(), places->end());
    }
    return folders;
}

// Where a layer named inside a folder the asker may not search may lie, as far as the asker can tell: in
// that folder, or on a mount whose mount point lies in it (a bind there may be of anything). A link in
// the folder may lead anywhere, unseen: the name settles this only for an overlay as engines keep them,
// shown only as a container's root or mounted inside that same folder. One mounted where others reach it
// was made for their work, maybe from a link to it.
std::optional<std::vector<Place>> UseRegions::shutAwayPlaces(const Space& space, const MountTable::Entry& overlay,
                                                             const std::string& name) const
{
    std::string folderName;
    const auto folder = shutAwayFolder(space, name, folderName);
    if (!folder || (overlay.mountPoint != "/" && !isAtOrBelow(normalizedPath(overlay.mountPoint), folderName)))
        return std::nullopt;
    std::vector<Place> places = {*folder};
    for (const auto& [key, known] : spaces_.all())
        for (const auto& mount : known->table.entries())
            if (isAtOrBelow(normalizedPath(mount.mountPoint), folderName))
                places.push_back({deviceOf(mount), normalizedPath(mount.root)});
    return places;
}

// The place of the last folder the asker may open on the way to `name`, when the next step is refused
// for want of the right to search it; `folderName`: its name.
std::optional<Place> UseRegions::shutAwayFolder(const Space& space, const std::string& name, std::string& folderName) const
{
    if (!space.prefix.empty() || !name.starts_with('/'))
        return std::nullopt;
    FileDescriptor here = space.open("/", O_PATH | O_DIRECTORY, RESOLVE_NO_MAGICLINKS);
    std::filesystem::path hereName = "/";
    for (const auto& part : std::filesystem::path(name).relative_path()) {
        if (!here || part.empty() || part == "..")
            return std::nullopt;
        if (part == ".")
            continue;
        FileDescriptor next = openInside(here.get(), part.native(), O_PATH | O_DIRECTORY | O_NOFOLLOW,
                                         RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS);
        if (!next) {
            // Refused by the folder's own rights, not by what is mounted on the step (a FUSE file system
            // that shuts out other users may show anything).
            if (errno != EACCES || ::faccessat(here.get(), "", X_OK, AT_EMPTY_PATH | AT_EACCESS) == 0)
                return std::nullopt;
            folderName = normalizedPath(hereName);
            return spaces_.placeDescriptor(here.get());
        }
        here = std::move(next);
        hereName /= part;
    }
    return std::nullopt;
}

bool UseRegions::apartFromRegions(const std::vector<Place>& places) const
{
    return std::ranges::none_of(places, [&](const Place& place) { return contains(place) || holdsBelow(place); });
}

bool UseRegions::shutAwayFromRegions(dev_t overlay) const
{
    const auto found = shutAway_.find(overlay);
    return found != shutAway_.end() && found->second && apartFromRegions(*found->second);
}

} // namespace sorvaline::inuse
