#pragma once
// The archive store's first check of an item, before anything is written: refuses the item, or answers
// the identity chain of each of its locations in the item's order. Reads the disk, writes nothing.
#include "actions/ArchiveError.h"
#include "files/FileIdentity.h"
#include "actions/PathCheck.h"
#include "model/ScanItem.h"

#include <expected>
#include <filesystem>
#include <vector>

namespace sorvaline {

struct ArchiveGuard {
    PathCheck paths;
    std::filesystem::path root; // the archive root

    std::expected<std::vector<std::vector<FileIdentity>>, ArchiveError> check(const ScanItem& item) const;
};

} // namespace sorvaline
