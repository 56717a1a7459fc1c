#pragma once
// Whether the archive store may trust an entry's files on disk: its folder is really its own folder in
// the archive root, each zip is where its name says, and each zip is still the file that was stamped.
// Reads only (lstat, stat, realpath); a check that cannot read something counts it as failed.
#include "actions/ArchiveEntry.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace sorvaline {

struct ArchiveFolderChecks {
    std::filesystem::path root; // the archive root

    // The entry's folder, resolved, when it is a real folder named by the id directly inside the root.
    std::optional<std::filesystem::path> verifiedArchiveFolder(const ArchiveEntry& entry) const;
    // The member's zip in `folder`: a plain name (not "restore") naming a regular file, not a link.
    static std::optional<std::filesystem::path> zipURL(const ArchiveMember& member, const std::filesystem::path& folder);
    // The zip at `zip` matches the member's stamp in every field; a missing stamp or time never matches.
    static bool matchesStamp(const ArchiveMember& member, const std::filesystem::path& zip);
    // The first member whose zip is missing or changed; the first member when the folder is not trusted.
    std::optional<ArchiveMember> firstDamagedMember(const ArchiveEntry& entry) const;
    // `committed` with the zips' total size when every zip matches, else `incomplete`; records the
    // originals still on disk either way.
    ArchiveEntry finishedEntry(const ArchiveEntry& entry, const std::vector<std::filesystem::path>& remaining) const;
    // Sum of lstat sizes; what cannot be read adds 0.
    static std::int64_t totalSize(const std::vector<std::filesystem::path>& urls);
};

} // namespace sorvaline
