#pragma once
// The volumes of the start-up disk with the bytes each occupies; how they are found is the platform's.
#include "system/APFSVolume.h"
#include "system/DirectoryStats.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace sorvaline {

class ShellRunning;
struct PlatformLayout;

class StartupVolumes {
public:
    using Measure = std::function<DirectoryStats(const std::filesystem::path&, std::stop_token)>;

    virtual ~StartupVolumes() = default;

    // None when the volumes cannot be listed; the accounting then falls back to file-system statistics.
    virtual std::optional<std::vector<APFSVolume>> list(std::stop_token stop) const = 0;

    // The listing of the platform the layout describes.
    static std::shared_ptr<const StartupVolumes> forLayout(const PlatformLayout& layout,
                                                           const std::filesystem::path& home,
                                                           std::shared_ptr<const ShellRunning> shell, Measure measure);
};

} // namespace sorvaline
