#pragma once
// The items of the logs source: one per large or unreadable entry, one for the small ones, one for leftovers.
#include "model/ScanResult.h"
#include "sources/ListingFailure.h"
#include "system/DirectoryStats.h"
#include "sources/MeasurePath.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace sorvaline {

namespace LogItems {

// One app's logs: an entry of the logs folder, or the log folders and files an app keeps in its own folder.
struct Entry {
    QString name;
    std::vector<std::filesystem::path> urls;
    bool operator==(const Entry&) const = default;
};

struct Measured {
    Entry entry;
    DirectoryStats stats;
    std::optional<QString> lock;
};

// A stop ends the measuring early, with a partial result.
ScanResult make(const std::vector<std::filesystem::path>& entries, const std::vector<std::filesystem::path>& leftovers,
                std::optional<ListingFailure> failure, const Measuring& measuring = {});
ScanResult make(const std::vector<Entry>& entries, const std::vector<std::filesystem::path>& leftovers,
                std::optional<ListingFailure> failure, const Measuring& measuring = {});
ScanItem entryItem(const Measured& entry);
std::optional<ScanItem> smallLogsItem(const std::vector<Measured>& small);
std::optional<std::pair<ScanItem, DirectoryStats>> leftoversItem(const std::vector<std::filesystem::path>& leftovers,
                                                                 const Measuring& measuring = {});

} // namespace LogItems

} // namespace sorvaline
