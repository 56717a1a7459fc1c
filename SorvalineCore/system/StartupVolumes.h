#pragma once
// The volumes of the start-up disk with the bytes each occupies; how they are found is the platform's
// (platform/ThisMachine picks the implementation).
#include "system/DirectoryStats.h"
#include "system/StartupVolume.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace sorvaline {

class StartupVolumes {
public:
    using Measure = std::function<DirectoryStats(const std::filesystem::path&, std::stop_token)>;

    virtual ~StartupVolumes() = default;

    // None when the volumes cannot be listed; the accounting then falls back to file-system statistics.
    virtual std::optional<std::vector<StartupVolume>> list(std::stop_token stop) const = 0;
};

} // namespace sorvaline
