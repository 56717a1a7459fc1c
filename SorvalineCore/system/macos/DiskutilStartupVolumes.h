#pragma once
// The APFS volumes of the container that holds the user's data, as diskutil lists them.
#include "system/APFSVolumes.h"
#include "system/StartupVolumes.h"

#include <memory>

namespace sorvaline {

class DiskutilStartupVolumes : public StartupVolumes {
public:
    // Without a mount source, the one read from the file system.
    explicit DiskutilStartupVolumes(std::shared_ptr<const ShellRunning> shell,
                                    APFSVolumes::MountSource mountSource = {});

    std::optional<std::vector<APFSVolume>> list(std::stop_token stop) const override;

private:
    std::shared_ptr<const ShellRunning> shell_;
    APFSVolumes::MountSource mountSource_;
};

} // namespace sorvaline
