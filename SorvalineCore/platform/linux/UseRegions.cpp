#include "platform/linux/UseRegions.h"

#include "platform/linux/UnixSockets.h"

#include <algorithm>
#include <fcntl.h>
#include <linux/openat2.h>

namespace sorvaline::inuse {

using namespace proc;

namespace {

// The folders an overlay is built from, as its options list them.
struct Layer {
    enum Kind { lower, upper, work } kind = lower;
    std::string path;
};

// An option's value as the kernel writes it: octal escapes for a space, tab, line feed, comma or
// backslash; within that, a folder's name escapes a colon or backslash of its own with a backslash, and
// an unescaped colon separates lower folders.
std::vector<std::string> folderNames(std::string_view value, bool several)
{
    const std::string text = decodeMountField(value);
    std::vector<std::string> names(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size())
            names.back().push_back(text[++i]);
        else if (several && text[i] == ':')
            names.emplace_back();
        else
            names.back().push_back(text[i]);
    }
    return names;
}

std::vector<Layer> overlayLayers(const std::string& options)
{
    std::vector<Layer> layers;
    std::size_t start = 0;
    while (start <= options.size()) {
        const std::size_t end = std::min(options.find(',', start), options.size());
        const std::string_view option = std::string_view(options).substr(start, end - start);
        start = end + 1;
        const auto equals = option.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = option.substr(0, equals);
        const std::string_view value = option.substr(equals + 1);
        if (key == "lowerdir") {
            for (auto& name : folderNames(value, true))
                if (!name.empty())
                    layers.push_back({Layer::lower, std::move(name)});
        } else if (key == "lowerdir+" || key == "datadir+" || key == "upperdir" || key == "workdir") {
            const auto kind = key == "upperdir" ? Layer::upper : key == "workdir" ? Layer::work : Layer::lower;
            layers.push_back({kind, folderNames(value, false).front()});
        }
    }
    return layers;
}

} // namespace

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

bool UseRegions::below(const Place& place) const
{
    return std::ranges::any_of(regions_, [&](const Region& region) {
        return !region.target && region.device == place.device && region.path != place.path
            && isAtOrBelow(region.path, place.path);
    });
}

bool UseRegions::mayShowTarget(const MountTable::Entry& mount, const std::string& real) const
{
    if (mount.fileSystemType == "overlay") {
        const std::filesystem::path own = mount.mountPoint.parent_path();
        return std::ranges::any_of(overlayLayers(mount.superOptions), [&](const Layer& layer) {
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
    return contains(place) || (place.path != "/" && holdsBelow(place));
}

bool UseRegions::onlyTargetOn(dev_t device) const
{
    return !unplaceable(device)
        && std::ranges::all_of(regions_, [&](const Region& region) { return region.target == (region.device == device); });
}

const std::optional<std::set<std::uint32_t>>& UseRegions::socketFilesInTarget() const
{
    std::call_once(socketsWalked_, [this] { socketFiles_ = socketFilesIn(real_, target_); });
    return socketFiles_;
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
// whose table shows where it was mounted, rather than a container's, where it is the root.
void UseRegions::placeOverlays()
{
    for (const auto& [key, space] : spaces_.all())
        for (const auto& entry : space->table.entries())
            if (entry.fileSystemType == "overlay" && !layers_.contains(deviceOf(entry)))
                if (auto placed = placeLayers(*space, entry))
                    layers_.emplace(deviceOf(entry), std::move(*placed));
}

bool UseRegions::overlayRegions(const MountTable::Entry& overlay)
{
    const auto found = layers_.find(deviceOf(overlay));
    if (found == layers_.end()) {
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

// The layers of an overlay as the namespace that shows it names them. A layer named relative to the
// folder its mounting tool worked in is resolved where container storage mounts from, the folder
// above the container's own, which holds the mount point; it counts only when the overlay's own
// upper or work folder, named the same way, lies beside the mount point there.
std::optional<std::vector<std::pair<bool, Place>>> UseRegions::placeLayers(const Space& space,
                                                                           const MountTable::Entry& overlay) const
{
    const auto layers = overlayLayers(overlay.superOptions);
    const auto relative = [](const Layer& layer) { return !layer.path.starts_with('/'); };
    const std::filesystem::path own = overlay.mountPoint.parent_path();
    const std::string tool = normalizedPath(own.parent_path());
    const auto open = [&](const std::string& name) {
        return space.open(name, O_PATH | O_DIRECTORY, RESOLVE_NO_MAGICLINKS);
    };
    const auto named = [&](const Layer& layer) {
        return relative(layer) ? normalizedPath(std::filesystem::path(tool) / layer.path) : layer.path;
    };
    if (std::ranges::any_of(layers, relative)) {
        if (overlay.mountPoint == "/" || own == "/")
            return std::nullopt;
        int error = 0;
        const FileDescriptor beside = open(normalizedPath(own));
        const auto expected = beside ? locate(beside.get(), "", AT_EMPTY_PATH, error) : std::nullopt;
        bool confirmed = false;
        for (const auto& layer : layers) {
            if (!relative(layer) || layer.kind == Layer::lower)
                continue;
            const FileDescriptor parent = open(named(layer) + "/..");
            const auto found = parent ? locate(parent.get(), "", AT_EMPTY_PATH, error) : std::nullopt;
            if (!expected || !found || found->identity != expected->identity)
                return std::nullopt;
            confirmed = true;
        }
        if (!confirmed)
            return std::nullopt;
    }
    std::vector<std::pair<bool, Place>> placed;
    for (const auto& layer : layers) {
        const FileDescriptor fd = open(named(layer));
        auto place = fd ? spaces_.placeDescriptor(fd.get()) : std::nullopt;
        if (!place)
            return std::nullopt;
        placed.emplace_back(layer.kind == Layer::work, std::move(*place));
    }
    return placed;
}

} // namespace sorvaline::inuse
