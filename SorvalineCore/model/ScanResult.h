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

    // No items, complete, no errors.
    static const ScanResult& empty();
    // Items of all results sorted by id (stably), partial when any is, errors in the given order. The
    // items are taken over: hand the results by move where they are not needed after.
    static ScanResult merged(std::vector<ScanResult> results);

    bool operator==(const ScanResult&) const = default;
};

} // namespace sorvaline
