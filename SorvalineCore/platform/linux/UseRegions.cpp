#include "platform/linux/UseRegions.h"


#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <unistd.h>

#ifndef AT_HANDLE_FID
#define AT_HANDLE_FID 0x200
#endif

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

// A file's handle as the kernel gives it, and the mount it was found on.
struct Handle {
    int type = 0;
    std::string bytes;
    int mountID = -1;
};

std::optional<Handle> handleOf(int at, const char* name, int flags)
{
    alignas(file_handle) unsigned char room[sizeof(file_handle) + MAX_HANDLE_SZ] = {};
    auto* handle = reinterpret_cast<file_handle*>(room);
    handle->handle_bytes = MAX_HANDLE_SZ;
    int mountID = -1;
    if (::name_to_handle_at(at, name, handle, &mountID, flags) != 0)
        return std::nullopt;
    return Handle{handle->handle_type, std::string(reinterpret_cast<const char*>(handle->f_handle), handle->handle_bytes),
                  mountID};
}

// What an overlay's handle holds: the handle of the real file it shows, and whether that is its upper
// folder's file or a lower one's.
struct ShownFile {
    int type = 0;
    std::string bytes;
    bool upper = false;
    int mountID = -1;
};

std::optional<ShownFile> shownFileOf(int at, const char* name, int flags)
{
    const auto handle = handleOf(at, name, flags | AT_HANDLE_FID);
    if (!handle)
        return std::nullopt;
    // Version 1 puts three bytes before the fields version 0 starts with: version, magic, length, flags,
    // type, the file system's uuid, then the real handle.
    constexpr int version0 = 0xfb, version1 = 0xf8;
    constexpr std::size_t head = 21;
    const std::size_t skip = handle->type == version1 ? 3 : handle->type == version0 ? 0 : std::string::npos;
    if (skip == std::string::npos || handle->bytes.size() < skip + head)
        return std::nullopt;
    const auto* fields = reinterpret_cast<const unsigned char*>(handle->bytes.data()) + skip;
    const std::size_t length = fields[2];
    if (fields[1] != 0xfb || length < head || skip + length > handle->bytes.size())
        return std::nullopt;
    return ShownFile{fields[4], std::string(reinterpret_cast<const char*>(fields) + head, length - head),
                     (fields[3] & 4) != 0, handle->mountID};
}

// Whether the real file an overlay shows is this one: the overlay takes its handle the way a handle that
// can open the file again is taken; a file system that takes another only to tell files apart gives that.
bool isFile(const ShownFile& shown, int at, const char* name, int flags, int mountID)
{
    for (const int kind : {0, AT_HANDLE_FID}) {
        const auto real = handleOf(at, name, flags | kind);
        if (real && real->mountID == mountID && real->type == shown.type && real->bytes == shown.bytes)
            return true;
    }
    return false;
}

// Whether the folder `named` is a lower folder of the overlay whose root `shown` is, on mount `overlayMount`:
// a folder, or a file of one name, in it, looked for a few levels down, is the one the overlay shows at the
// same path from a lower folder (`isShown`). Such a file has one parent, so the folder holding it is that layer.
bool lowerLayerShown(int shown, int overlayMount, int named,
                     const std::function<bool(int overlay, int real, const std::string& name, const Located& facts)>& isShown)
{
    int error = 0;
    const auto own = locate(named, "", AT_EMPTY_PATH, error);
    if (!own)
        return false;
    constexpr std::uint64_t within = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
    std::deque<std::string> folders = {"."};
    std::size_t room = 256;
    while (!folders.empty() && room > 0) {
        const std::string at = std::move(folders.front());
        folders.pop_front();
        const FileDescriptor real = openInside(named, at, O_RDONLY | O_DIRECTORY, within);
        const FileDescriptor overlay = openInside(shown, at, O_PATH | O_DIRECTORY, within);
        if (!real || !overlay)
            continue;
        DIR* listing = ::fdopendir(::fcntl(real.get(), F_DUPFD_CLOEXEC, 0));
        if (!listing)
            continue;
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(listing)) {
            if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, ".."))
                continue;
            names.emplace_back(entry->d_name);
            if (--room == 0)
                break;
        }
        ::closedir(listing);
        for (const auto& name : names) {
            const auto facts = locate(real.get(), name.c_str(), AT_SYMLINK_NOFOLLOW, error);
            if (!facts || facts->mountID != own->mountID || (!facts->directory && facts->links != 1))
                continue;
            const auto onOverlay = locate(overlay.get(), name.c_str(), AT_SYMLINK_NOFOLLOW, error);
            if (!onOverlay || onOverlay->mountID != overlayMount)
                continue;
            if (isShown(overlay.get(), real.get(), name, *facts))
                return true;
            if (facts->directory && onOverlay->directory)
                folders.push_back(at == "." ? name : at + "/" + name);
        }
    }
    return false;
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
    std::vector<std::pair<dev_t, bool>> unplaced;
    for (const auto& [key, space] : spaces_.all())
        for (const auto& entry : space->table.entries()) {
            const dev_t device = deviceOf(entry);
            if (entry.fileSystemType != "overlay" || layers_.contains(device))
                continue;
            std::vector<Place> named;
            bool allNamed = false;
            if (auto placed = placeLayers(*space, entry, named, allNamed)) {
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
            // A mounted overlay holds its folders whether or not a process is in it: where a name leads
            // into or above the asked folder, or we may not follow one, it may be the asked folder.
            const bool may = !allNamed
                || std::ranges::any_of(named, [&](const Place& place) { return contains(place) || holdsBelow(place); });
            unplaced.emplace_back(device, may);
        }
    mountMayUseTarget_ = std::ranges::any_of(unplaced, [&](const auto& overlay) {
        return overlay.second && !layers_.contains(overlay.first) && !shutAwayFromRegions(overlay.first);
    });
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

// The layers of an overlay as the namespace that shows it names them, each shown to be the folder the
// overlay uses: the name of a folder may lead elsewhere since the mount (renamed, a link pointed elsewhere,
// or named relative to a folder we must guess). The kernel's handles tell: the overlay's root is its top
// folder's (upper, else first lower), and each lower folder holds a folder the overlay shows from a lower
// one. Lower folders shown so, each a different one, are all the overlay's lower folders.
std::optional<std::vector<std::pair<bool, Place>>> UseRegions::placeLayers(const Space& space,
                                                                           const MountTable::Entry& overlay,
                                                                           std::vector<Place>& named, bool& allNamed) const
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
    allNamed = !bases.empty();
    if (!bases.empty())
        for (const auto& layer : layers) {
            const FileDescriptor fd = open(from(layer, bases.front()));
            const bool refused = !fd && (errno == EACCES || errno == EPERM);
            if (auto place = fd ? spaces_.placeDescriptor(fd.get()) : std::nullopt)
                named.push_back(std::move(*place));
            else if (refused)
                allNamed = false;
        }
    const FileDescriptor shownFd = open(overlay.mountPoint.native());
    int error = 0;
    const auto shown = shownFd ? locate(shownFd.get(), "", AT_EMPTY_PATH, error) : std::nullopt;
    if (!shown || shown->mountID != overlay.mountID)
        return std::nullopt;
    // An overlay that gives no handles of its own (one mounted in a user namespace) gives the inode numbers
    // of the files it shows, which tell files apart only on one file system: its top folder's.
    const auto root = shownFileOf(shownFd.get(), "", AT_EMPTY_PATH);
    if (root && root->upper != (top->kind == OverlayLayer::upper))
        return std::nullopt;
    for (const auto& base : bases) {
        // The top folder first: its file system is the one inode numbers are told on.
        std::optional<Located> topFacts;
        if (const FileDescriptor fd = open(from(*top, base)); fd) {
            int topError = 0;
            topFacts = locate(fd.get(), "", AT_EMPTY_PATH, topError);
            if (topFacts
                && (root ? !isFile(*root, fd.get(), "", AT_EMPTY_PATH, topFacts->mountID)
                         : topFacts->identity.inode != shown->identity.inode))
                topFacts.reset();
        }
        if (!topFacts)
            continue;
        std::vector<std::pair<bool, Place>> placed;
        std::vector<Place> lowers;
        std::optional<Place> upper;
        for (auto layer = layers.begin(); layer != layers.end(); ++layer) {
            const FileDescriptor fd = open(from(*layer, base));
            auto place = fd ? spaces_.placeDescriptor(fd.get()) : std::nullopt;
            if (!place)
                break;
            if (layer->kind == OverlayLayer::lower) {
                const bool again = std::ranges::any_of(
                    lowers, [&](const Place& other) { return other.device == place->device && other.path == place->path; });
                const auto isShown = [&](int overlay, int real, const std::string& name, const Located& facts) {
                    if (root) {
                        const auto file = shownFileOf(overlay, name.c_str(), 0);
                        return file && !file->upper && isFile(*file, real, name.c_str(), 0, facts.mountID);
                    }
                    int error = 0;
                    const auto onOverlay = locate(overlay, name.c_str(), AT_SYMLINK_NOFOLLOW, error);
                    return topFacts && onOverlay && facts.identity.device == topFacts->identity.device
                        && onOverlay->identity.inode == facts.identity.inode;
                };
                if (again || (layer != top && !lowerLayerShown(shownFd.get(), overlay.mountID, fd.get(), isShown)))
                    break;
                lowers.push_back(*place);
            }
            if (layer->kind == OverlayLayer::upper)
                upper = place;
            placed.emplace_back(layer->kind == OverlayLayer::work, std::move(*place));
        }
        // A lower folder shown where the upper one is would be the upper one.
        const bool upperAgain = upper && std::ranges::any_of(lowers, [&](const Place& lower) {
            return lower.device == upper->device && lower.path == upper->path;
        });
        if (placed.size() == layers.size() && !upperAgain)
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
