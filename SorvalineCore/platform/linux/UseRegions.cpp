#include "platform/linux/UseRegions.h"

#include <algorithm>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sorvaline::inuse {

using namespace proc;

namespace {

// The folders an overlay is built from, as its options list them.
struct Layer {
    bool work = false;
    std::string path;
};

std::vector<Layer> overlayLayers(const std::string& options)
{
    std::vector<Layer> layers;
    const auto split = [](std::string_view text, char separator) {
        std::vector<std::string_view> parts;
        std::size_t start = 0;
        for (;;) {
            const std::size_t at = text.find(separator, start);
            parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
            if (at == std::string_view::npos)
                return parts;
            start = at + 1;
        }
    };
    // A comma or colon within a folder's name is written as an octal escape, so both split safely.
    for (const auto option : split(options, ',')) {
        const auto equals = option.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = option.substr(0, equals);
        const std::string_view value = option.substr(equals + 1);
        if (key == "lowerdir") {
            for (const auto part : split(value, ':'))
                if (!part.empty())
                    layers.push_back({false, decodeMountField(part)});
        } else if (key == "lowerdir+" || key == "datadir+" || key == "upperdir" || key == "workdir") {
            layers.push_back({key == "workdir", decodeMountField(value)});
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
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [key, space] : spaces_.all()) {
            for (const auto& entry : space->table.entries()) {
                if (entry.fileSystemType == "overlay")
                    grew = overlayRegions(*space, entry) || grew;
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

bool UseRegions::overlayRegions(const Space& space, const MountTable::Entry& overlay)
{
    auto [found, inserted] = layers_.try_emplace(overlay.mountID);
    if (inserted)
        for (const auto& layer : overlayLayers(overlay.superOptions))
            found->second.push_back({layer.work, placeLayer(space, layer.path)});
    bool grew = false;
    for (const auto& [work, place] : found->second) {
        if (!place) {
            unplaceable_.insert(deviceOf(overlay));
            continue;
        }
        if (contains(*place)) {
            mountUsesTarget_ = true;
            continue;
        }
        const auto regions = regions_;
        for (const auto& region : regions) {
            if (region.device != place->device || region.path == place->path || !isAtOrBelow(region.path, place->path))
                continue;
            if (work) {
                mountUsesTarget_ = true;
                continue;
            }
            const std::string below = place->path == "/" ? region.path : region.path.substr(place->path.size());
            grew = add({deviceOf(overlay), below, region.exact, false}) || grew;
        }
    }
    return grew;
}

// A layer's folder as the namespace that shows the overlay names it.
std::optional<Place> UseRegions::placeLayer(const Space& space, const std::string& path) const
{
    if (!path.starts_with('/'))
        return std::nullopt;
    open_how how {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
    const FileDescriptor fd(static_cast<int>(::syscall(SYS_openat2, space.root.get(), path.c_str() + 1, &how, sizeof how)));
    if (!fd)
        return std::nullopt;
    return spaces_.placeDescriptor(fd.get());
}

} // namespace sorvaline::inuse
