#pragma once
// The quarantine manifest file: its reader with the version check, its writer, and the repair at opening
// that settles entries an interrupted operation left pending.
#include "actions/QuarantineEntry.h"
#include "actions/QuarantineError.h"

#include "files/SystemCallError.h"

#include <QByteArray>

#include <expected>
#include <filesystem>
#include <vector>

namespace sorvaline {

struct QuarantineManifest {
    static constexpr int currentVersion = 1;

    int version = currentVersion;
    std::vector<QuarantineEntry> entries; // in file order

    // Strict: every key but the two volume keys is required, and the version must be 1. Unknown keys
    // are ignored. Any failure is `manifestUnreadable`.
    static std::expected<QuarantineManifest, QuarantineError> decode(const QByteArray& bytes);

    // The entries on disk: none when there is no file (ENOENT only); anything unreadable is
    // `manifestUnreadable`.
    static std::expected<std::vector<QuarantineEntry>, QuarantineError> load(const std::filesystem::path& url);

    // Version 1, atomically and durably.
    static std::expected<void, SystemCallError> write(const std::vector<QuarantineEntry>& entries,
                                                      const std::filesystem::path& url);

    // Settles pending entries from what lstat finds; reads the disk only. Others stay as they are.
    static std::vector<QuarantineEntry> reconcile(const std::vector<QuarantineEntry>& entries);

    bool operator==(const QuarantineManifest&) const = default;
};

} // namespace sorvaline
