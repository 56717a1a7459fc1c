#pragma once
// Linux has no volume roles: the system part is the distribution's folders on the file system that
// holds the home folder, and swap is the swap files on it.
#include "system/MountTable.h"
#include "system/PlatformLayout.h"
#include "system/StartupVolumes.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sorvaline {

class MountedStartupVolumes : public StartupVolumes {
public:
    struct Sources {
        std::function<std::optional<MountTable>()> mounts;      // default: /proc/self/mountinfo
        std::function<std::optional<std::string>()> swaps;      // default: the text of /proc/swaps
    };

    MountedStartupVolumes(PlatformLayout layout, std::filesystem::path home, Measure measure, Sources sources = {});

    // One operating-system volume per operating-system folder of the layout on the home's file system,
    // named by its path, without the application and system-data folders inside it; one swap volume per
    // swap file on that file system. None when the mount table cannot be read or does not hold the home.
    std::optional<std::vector<StartupVolume>> list(std::stop_token stop) const override;

    // The swap files (not partitions) that /proc/swaps lists.
    static std::vector<std::filesystem::path> swapFiles(std::string_view procSwaps);

private:
    PlatformLayout layout_;
    std::filesystem::path home_;
    Measure measure_;
    Sources sources_;
};

} // namespace sorvaline
