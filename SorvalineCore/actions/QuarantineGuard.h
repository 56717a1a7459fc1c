#pragma once
// The last check before the quarantine plans any move for an item: refuses the item as a whole, or
// answers the quarantine root of each of its locations, in the item's order. Changes nothing on disk.
#include "actions/QuarantineError.h"
#include "actions/QuarantineFileSystem.h"
#include "actions/QuarantineLayout.h"
#include "model/ScanItem.h"

#include <expected>
#include <filesystem>
#include <vector>

namespace sorvaline {

struct QuarantineGuard {
    std::filesystem::path home;
    std::filesystem::path manifestURL;
    QuarantineFileSystem fileSystem; // only its isVolumeRoot
    QuarantineRootFunction quarantineRoot;

    // `checked`, when given, receives what each location was when checked (device and inode).
    std::expected<std::vector<std::filesystem::path>, QuarantineError>
    check(const ScanItem& item, std::vector<FileIdentity>* checked = nullptr) const;
};

} // namespace sorvaline
