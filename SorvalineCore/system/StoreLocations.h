#pragma once
// Where the application keeps its own records, all in its folder inside the platform's data folder
// (Application Support on macOS, the XDG data home on Linux). Only names the locations: nothing is
// created and nothing can fail.
#include "system/PlatformLayout.h"

#include <filesystem>

namespace sorvaline {

class StoreLocations {
public:
    StoreLocations() = default;
    explicit StoreLocations(const PlatformLayout& layout);

    const std::filesystem::path& applicationSupport() const { return applicationSupport_; }
    const std::filesystem::path& quarantineManifest() const { return quarantineManifest_; }
    const std::filesystem::path& archiveRoot() const { return archiveRoot_; }
    const std::filesystem::path& archiveManifest() const { return archiveManifest_; }
    const std::filesystem::path& deletionLog() const { return deletionLog_; }
    const std::filesystem::path& growthLog() const { return growthLog_; }
    const std::filesystem::path& alertLedger() const { return alertLedger_; }
    const std::filesystem::path& operationLock() const { return operationLock_; }

    bool operator==(const StoreLocations&) const = default;

private:
    std::filesystem::path applicationSupport_;
    std::filesystem::path quarantineManifest_;
    std::filesystem::path archiveRoot_;
    std::filesystem::path archiveManifest_;
    std::filesystem::path deletionLog_;
    std::filesystem::path growthLog_;
    std::filesystem::path alertLedger_;
    std::filesystem::path operationLock_;
};

} // namespace sorvaline
