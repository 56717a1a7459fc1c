#pragma once
// The entries an item's URLs name as the scan hands it on, so that a removal can hold it to them.
#include "model/ScanItem.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace sorvaline {

// One per URL: its device and inode (a final link is not followed), none where nothing can be seen.
std::vector<std::optional<ScannedEntry>> scannedEntries(const std::vector<std::filesystem::path>& urls);

// Records them on the item.
void recordScannedEntries(ScanItem& item);

} // namespace sorvaline
