#include "platform/ThisMachine.h"

#include "platform/linux/MountedStartupVolumes.h"
#include "platform/macos/DiskutilStartupVolumes.h"

namespace sorvaline::ThisMachine {

std::shared_ptr<const StartupVolumes> startupVolumes(const PlatformLayout& layout, const std::filesystem::path& home,
                                                     std::shared_ptr<const ShellRunning> shell,
                                                     StartupVolumes::Measure measure)
{
    switch (layout.kind) {
    case PlatformLayout::Kind::macOS:
        return std::make_shared<DiskutilStartupVolumes>(std::move(shell));
    case PlatformLayout::Kind::linuxDesktop:
        return std::make_shared<MountedStartupVolumes>(layout, home, std::move(measure));
    }
    return nullptr;
}

DiskAccounting diskAccounting(const PlatformLayout& layout, const std::filesystem::path& home,
                              std::shared_ptr<const ShellRunning> shell, bool hasFullDiskAccess,
                              std::vector<std::filesystem::path> quarantineRoots)
{
    return DiskAccounting::standard(layout, home, startupVolumes(layout, home, std::move(shell)), hasFullDiskAccess,
                                    std::move(quarantineRoots));
}

} // namespace sorvaline::ThisMachine
