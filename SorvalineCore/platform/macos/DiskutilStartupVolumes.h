#pragma once
// The APFS volumes of the container that holds the user's data, as diskutil lists them.
#include "platform/macos/APFSVolumes.h"
#include "system/StartupVolumes.h"

#include <memory>

namespace sorvaline {

class DiskutilStartupVolumes : public StartupVolumes {
public:
    // Without a mount source, the one read from the file system.
    explicit DiskutilStartupVolumes(std::shared_ptr<const ShellRunning> shell,
                                    APFSVolumes::MountSource mountSource = {});

    std::optional<std::vector<StartupVolume>> list(std::stop_token stop) const override;

    // Roles of the volumes that make up the operating system ("VM" is swap, counted apart).
    static const QSet<QString>& operatingSystemRoles();
    // The accounting's part of each APFS volume: swap when it has the VM role, else the operating
    // system when it has one of the operating system's roles, else other.
    static std::vector<StartupVolume> neutral(const std::vector<APFSVolume>& volumes);

private:
    std::shared_ptr<const ShellRunning> shell_;
    APFSVolumes::MountSource mountSource_;
};

} // namespace sorvaline
