#pragma once
// What one source answers: its items, whether it saw everything, and notes on what went wrong.
#include "model/ScanItem.h"

#include <QString>
#include <vector>

namespace sorvaline {

struct ScanResult {
    std::vector<ScanItem> items;
    bool partial = false;
    std::vector<QString> errors;

    bool operator==(const ScanResult&) const = default;
};

} // namespace sorvaline
