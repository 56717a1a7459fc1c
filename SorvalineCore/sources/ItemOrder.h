#pragma once
// The order in which the everyday sources return their items.
#include "model/ScanItem.h"

#include <vector>

namespace sorvaline {

// By id, ascending in plain text order (capitals before small letters); stable.
void sortByID(std::vector<ScanItem>& items);

} // namespace sorvaline
