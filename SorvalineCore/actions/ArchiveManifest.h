#pragma once
// The archive manifest file "archive-manifest.json": its strict reader and its writer.
#include "actions/ArchiveEntry.h"
#include "actions/ArchiveError.h"

#include "files/SystemCallError.h"

#include <QByteArray>

#include <expected>
#include <filesystem>
#include <vector>

namespace sorvaline {

struct ArchiveManifest {
    static constexpr int currentVersion = 1;

    int version = currentVersion;
    std::vector<ArchiveEntry> entries;

    // Any broken rule makes the whole file `manifestUnreadable`; no entry is taken from it.
    static std::expected<ArchiveManifest, ArchiveError> decode(const QByteArray& bytes);
    // None when nothing is at the path (ENOENT only); anything else unreadable is `manifestUnreadable`.
    static std::expected<std::vector<ArchiveEntry>, ArchiveError> load(const std::filesystem::path& url);
    // Version 1, sorted keys, replaced atomically and synced with its folder.
    static std::expected<void, SystemCallError> write(const std::vector<ArchiveEntry>& entries,
                                                      const std::filesystem::path& url);

    bool operator==(const ArchiveManifest&) const = default;
};

} // namespace sorvaline
