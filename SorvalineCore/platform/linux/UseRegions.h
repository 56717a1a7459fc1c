#pragma once
// The places that show the asked file or folder, on any file system: the folder itself, every mount
// whose mount point lies in one of them (its own folder then shows there too), and the part of a
// region an overlay built on a folder above it shows. An overlay built on a folder inside the asked
// one uses it while it is mounted; one whose folders cannot be placed leaves what lies on it unplaced.
#include "platform/linux/MountSpaces.h"
#include "platform/linux/Verdict.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace sorvaline::inuse {

// A folder an overlay is built from, as its mount options name it.
struct OverlayLayer {
    enum Kind { lower, upper, work } kind = lower;
    std::string path;
    bool operator==(const OverlayLayer&) const = default;
};
std::vector<OverlayLayer> overlayLayers(std::string_view options);

class UseRegions {
public:
    explicit UseRegions(const MountSpaces& spaces) : spaces_(spaces) {}

    // The asked file or folder, by its real path; false when it cannot be placed or is not of the
    // kind asked about.
    bool placeTarget(const std::string& real, bool folder);
    const proc::Identity& target() const { return target_; }
    // Whether the asked path no longer leads to the file found at the start, or that file no longer
    // lies where it was found.
    bool targetMoved() const;
    // The device the mount table gives the asked file's own file system.
    dev_t targetDevice() const { return regions_.front().device; }
    // Where the asked file or folder lies on its file system.
    const Place& targetPlace() const { return targetPlace_; }

    // From the tables of every namespace learnt so far.
    void compute();
    using Signature = std::tuple<std::size_t, std::size_t, bool>;
    Signature signature() const;
    // A mount, rather than a process, keeps the asked folder in use.
    bool mountUsesTarget() const { return mountUsesTarget_; }
    // An overlay whose folders cannot be confirmed, one named into the asked folder or above it.
    bool mountMayUseTarget() const { return mountMayUseTarget_; }

    bool contains(const Place& place) const;
    // "holds" for a place in a region, "failed" for one on an overlay whose folders cannot be placed,
    // "clear" for any other.
    Verdict judge(const Place& place) const;
    // A region other than the asked folder's own that lies strictly below a place.
    bool below(const Place& place) const;
    // Whether a mount of a namespace we cannot read may show the asked file or folder (`real`, its
    // real path): a bind of it, of part of it or of a folder above it (its file system's root only
    // where `rootCounts`), or an overlay whose folders, named as in ours, lie in it or above it.
    bool mayShowTarget(const MountTable::Entry& mount, const std::string& real, bool rootCounts) const;
    // Whether every folder of an overlay of a namespace we cannot read, named as in ours, is placed outside
    // every region, or is named inside a folder the asker may not search, from which no known route leads
    // into or above one (see shutAwayPlaces).
    bool overlayApart(const MountTable::Entry& overlay) const;
    // Whether anything on this file system, by the device a mount table gives it, can lie in a region.
    bool relevant(dev_t device) const;
    // Whether the asked file or folder itself is all that may show it on this file system.
    bool onlyTargetOn(dev_t device) const;
    // Whether the asked file or folder itself is all that shows it, on any file system.
    bool onlyTarget() const { return regions_.size() == 1; }
    // An overlay built on a folder that cannot be placed.
    bool unplaceable(dev_t device) const { return unplaceable_.contains(device); }

private:
    struct Region {
        dev_t device = 0;
        std::string path;
        bool exact = false;  // the asked file itself: only that path, nothing below it
        bool target = false; // the asked file or folder, rather than a mount or overlay showing part of it
        bool operator==(const Region&) const = default;
    };

    bool add(Region region);
    // Whether a region lies at or below a place.
    bool holdsBelow(const Place& place) const;
    void placeOverlays();
    bool overlayRegions(const MountTable::Entry& overlay);
    // `named`: where the names lead, taken as they were most likely given; `allNamed`: false where we may not
    // follow one.
    std::optional<std::vector<std::pair<bool, Place>>> placeLayers(const Space& space, const MountTable::Entry& overlay,
                                                                   std::vector<Place>& named, bool& allNamed) const;
    std::optional<std::vector<Place>> shutAwayLayers(const Space& space, const MountTable::Entry& overlay) const;
    std::optional<std::vector<Place>> shutAwayPlaces(const Space& space, const MountTable::Entry& overlay,
                                                     const std::string& name) const;
    std::optional<Place> shutAwayFolder(const Space& space, const std::string& name, std::string& folderName) const;
    // Whether no region lies in or above any of these places.
    bool apartFromRegions(const std::vector<Place>& places) const;
    bool shutAwayFromRegions(dev_t overlay) const;

    const MountSpaces& spaces_;
    std::string real_;
    Place targetPlace_;
    proc::Identity target_;
    std::vector<Region> regions_;
    std::set<dev_t> unplaceable_;
    bool mountUsesTarget_ = false;
    bool mountMayUseTarget_ = false;
    // Each overlay's folders by its file system, each with whether it is the work folder.
    std::map<dev_t, std::vector<std::pair<bool, Place>>> layers_;
    // Of each overlay that could not be placed, the places its layers named in folders the asker may not
    // search may lie, where every layer is named in one as every table that shows it names them; nothing
    // where one does not.
    std::map<dev_t, std::optional<std::vector<Place>>> shutAway_;
};

} // namespace sorvaline::inuse
