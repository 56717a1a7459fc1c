#pragma once
// The items of the logs source: one per large or unreadable entry, one for the small ones, one for leftovers.
#include "scan/ScanResult.h"
#include "sources/ListingFailure.h"
#include "system/DirectoryStats.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace sorvaline {

class LogItems {
public:
    LogItems() = delete;

    struct Measured {
        std::filesystem::path url;
        DirectoryStats stats;
        std::optional<QString> lock;
    };

    // A stop ends the measuring early, with a partial result.
    static ScanResult make(const std::vector<std::filesystem::path>& entries,
                           const std::vector<std::filesystem::path>& leftovers,
                           std::optional<ListingFailure> failure, const std::stop_token& stop = {});
    static ScanItem entryItem(const Measured& entry);
    static std::optional<ScanItem> smallLogsItem(const std::vector<Measured>& small);
    static std::optional<std::pair<ScanItem, DirectoryStats>> leftoversItem(
        const std::vector<std::filesystem::path>& leftovers, const std::stop_token& stop = {});
};

} // namespace sorvaline
