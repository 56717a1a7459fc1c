#pragma once
// The bytes of the operating system and of its swap space on the start-up disk.
#include "system/PlatformLayout.h"
#include "system/StartupVolume.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace sorvaline {

struct MacOSPart {
    using StatfsUsed = std::function<std::optional<std::int64_t>(const std::filesystem::path&)>;

    std::int64_t bytes = 0;
    std::int64_t swapBytes = 0;
    // The sizes came from the volume list, which includes the recovery volume.
    bool measuredRecovery = false;

    // From the volume list when there is one (an empty list counts); otherwise from the used bytes of
    // the layout's system and swap mounts.
    static MacOSPart measure(const std::optional<std::vector<StartupVolume>>& volumes, const StatfsUsed& statfsUsed,
                             const PlatformLayout& layout);

    bool operator==(const MacOSPart&) const = default;
};

} // namespace sorvaline
