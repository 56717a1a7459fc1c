#pragma once
// Scan source: the top level of the user's Library/Logs folder, each large entry on its own, the small
// ones combined, and the leftovers of an interrupted removal.
#include "scan/ScanSource.h"
#include "sources/ListingFailure.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace sorvaline {

class LogsSource final : public ScanSource {
public:
    struct Listing {
        std::vector<std::filesystem::path> entries; // in name order
        std::vector<std::filesystem::path> leftovers;
        std::optional<ListingFailure> failure;

        static const Listing& empty();
        bool operator==(const Listing&) const = default;
    };

    LogsSource() = default;
    LogsSource(SourceID id, bool requiresDeveloperMode) : id_(id), requiresDeveloperMode_(requiresDeveloperMode) {}

    SourceID id() const override { return id_; }
    bool requiresDeveloperMode() const override { return requiresDeveloperMode_; }
    ScanResult scan(const ScanContext& context) const override;

    static Listing listEntries(const std::filesystem::path& home);
    // A folder or a regular file by its own attributes (links not followed); false when unreadable.
    static bool isFileOrFolder(const std::filesystem::path& url);
    // The listing for a logs folder whose read failed with this errno.
    static Listing listingFailure(int errorNumber);

private:
    SourceID id_ = SourceID::logs;
    bool requiresDeveloperMode_ = false;
};

} // namespace sorvaline
