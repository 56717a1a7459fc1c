#pragma once
// The sizes a list of items stands for, as numbers and as the text the screens show.
#include "model/ScanItem.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace sorvaline {

// Sizes of the items that can act (not show-only), each alternative group once by its largest member.
std::int64_t actionableBytes(const std::vector<ScanItem>& items);
// An irreversible command whose size the scan could not know.
bool hasUnknownSize(const ScanItem& item);
// "size unknown", "at least ..." or the byte count of the list.
QString itemsSizeText(const std::vector<ScanItem>& items);
QString nothingSelectedText();

} // namespace sorvaline
