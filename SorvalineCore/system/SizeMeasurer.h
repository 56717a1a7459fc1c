#pragma once
// Measures the space a folder or file takes on disk. Every failure ends up in the result; nothing throws.
#include "files/FileStatus.h"
#include "files/TreeWalker.h"
#include "system/DirectoryStats.h"
#include "system/VolumeFilter.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>

namespace sorvaline {

class MeasureCache;
class WalkPool;

class SizeMeasurer {
public:
    using SkippedNames = std::set<std::string, std::less<>>;

    struct Options {
        // Folders of these names are left out, wherever they lie.
        SkippedNames skipped;
        // Keeps the walk on one volume; folders on another (a bind mount included) are left out.
        std::optional<VolumeFilter> volume;
        // Keeps the walk on the root's own volume: the one `volumeReader` gives for the root when it gives
        // one (a root it gives none for is not limited), else the root's own mount.
        bool onRootVolume = false;
        VolumeFilter::Reader volumeReader;
        // A stop keeps the totals so far and marks them partial.
        std::stop_token stop;
        // Only the entry's own values, without following a final symbolic link, even for a folder.
        bool entryOnly = false;
        // The threads that walk subfolders; none given, the walk stays on the calling thread.
        WalkPool* pool = nullptr;
        // Folders measured before (this one, or any inside it) are taken from here instead of walked, and
        // a folder walked to the end is added. Not used while names are skipped or a reader tells volumes.
        // The measured path's own status is kept there too, for a later walk that lists it.
        MeasureCache* cache = nullptr;
        // Statuses of entries below read already (by the path the walk reports), taken instead of being
        // read again where the listing shows the same entry.
        KnownStatuses knownStatuses;

        static Options stoppingOn(std::stop_token stop);
    };

    SizeMeasurer() = delete;

    // Any path: missing gives the empty value, a folder (a final link followed) is walked, anything else
    // is measured as a file.
    static DirectoryStats measure(const std::filesystem::path& path);
    static DirectoryStats measure(const std::filesystem::path& path, const Options& options);
    // As above, with the entry's own status (a final link not followed) read already.
    static DirectoryStats measure(const std::filesystem::path& path, const Options& options, const FileStatus& own);
    // The volume holding the path (links followed), or nothing when it cannot be read.
    static std::optional<VolumeID> volumeIdentifier(const std::filesystem::path& path);
};

} // namespace sorvaline
