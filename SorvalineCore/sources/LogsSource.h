#pragma once
// Scan source: the top level of the user's Library/Logs folder, or the logs the layout's apps keep in
// folders of their own; each large entry on its own, the small ones combined, and the leftovers of an
// interrupted removal.
#include "scan/SourceBase.h"
#include "sources/ListingFailure.h"
#include "sources/LogItems.h"
#include "system/PlatformLayout.h"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <vector>

namespace sorvaline {

class LogsSource final : public SourceBase {
public:
    struct Listing {
        std::vector<std::filesystem::path> entries; // in name order
        std::vector<std::filesystem::path> leftovers;
        std::optional<ListingFailure> failure;

        static const Listing& empty();
        bool operator==(const Listing&) const = default;
    };

    LogsSource() : LogsSource(SourceID::logs, false) {}
    LogsSource(SourceID id, bool requiresDeveloperMode) : SourceBase(id, requiresDeveloperMode) {}

    ScanResult scan(const ScanContext& context) const override;

    struct PlacedLogs {
        std::vector<LogItems::Entry> entries; // by name
        std::vector<std::filesystem::path> leftovers; // by path
        std::optional<ListingFailure> failure;
    };
    // The logs where the layout's tools keep them (the state folder's apps, npm's logs), one entry per app,
    // and what an interrupted removal left beside them.
    static PlacedLogs listPlaces(const std::filesystem::path& home, const PlatformLayout& layout);

    // A stop ends the listing early, with what was found so far.
    static Listing listEntries(const std::filesystem::path& home, const std::stop_token& stop = {});
    // A folder or a regular file by its own attributes (links not followed); false when unreadable.
    static bool isFileOrFolder(const std::filesystem::path& url);
    // The listing for a logs folder whose read failed.
    static Listing listingFailure(const SystemCallError& error);
};

} // namespace sorvaline
