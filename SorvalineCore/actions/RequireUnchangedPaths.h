#pragma once
// The last look at an item's paths before an action: each must still be there, must not have become
// a symbolic link since the scan, and must still be the very entry the scan recorded.
#include "actions/ActionError.h"
#include "files/FileIdentity.h"
#include "model/ScanItem.h"

#include <expected>
#include <filesystem>
#include <vector>

namespace sorvaline {

// A path that is gone (ENOENT, ENOTDIR) or now a link refuses with the changed-after-scan sentence; a
// path that cannot be examined for another reason refuses as unreadable, never as gone. With `scannedAs`
// (one per URL), another entry under a URL's name refuses with the changed-after-scan sentence too.
std::expected<void, ActionError> requireUnchangedPaths(const std::vector<std::filesystem::path>& urls,
                                                       const std::vector<std::optional<ScannedEntry>>& scannedAs = {});

// Whether `identity` is the entry the scan recorded; an entry recorded as absent matches nothing.
bool isScannedEntry(const FileIdentity& identity, const std::optional<ScannedEntry>& scanned);

} // namespace sorvaline
