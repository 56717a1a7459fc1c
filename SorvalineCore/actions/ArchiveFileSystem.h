#pragma once
// The file-system operations of the archive store as replaceable functions: the quarantine's six, and
// removing, flushing and writing the manifest. The live instance does the real work.
#include "actions/ArchiveEntry.h"
#include "actions/ArchiveError.h"
#include "actions/QuarantineFileSystem.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <vector>

namespace sorvaline {

struct ArchiveFileSystem {
    using Path = std::filesystem::path;

    QuarantineFileSystem base;
    // Deletes a file or a whole folder tree; the error is passed on unchanged. An item in a held folder
    // is removed from that folder, and only while it is still the identity it carries.
    std::function<std::expected<void, SystemCallError>(const ItemLocation&)> remove;
    // Makes a file, or a folder's entries, durable.
    std::function<std::expected<void, SystemCallError>(const Path&)> flush;
    // Every failure is `manifestWriteFailed`.
    std::function<std::expected<void, ArchiveError>(const std::vector<ArchiveEntry>&, const Path& manifest)>
        writeManifest;

    // Built once, then shared; safe to call from any thread.
    static const ArchiveFileSystem& live();
};

} // namespace sorvaline
