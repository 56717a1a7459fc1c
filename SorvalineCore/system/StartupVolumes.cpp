/*
 * Chooses the source of start-up volumes by the layout's kind: the macOS one works through the
 * shell, the Linux one from the layout, the home and the measuring function.
 */
#include "system/StartupVolumes.h"

#include "platform/PlatformLayout.h"
#include "system/linux/MountedStartupVolumes.h"
#include "system/macos/DiskutilStartupVolumes.h"

namespace sorvaline {

std::shared_ptr<const StartupVolumes> StartupVolumes::forLayout(const PlatformLayout& layout,
                                                                const std::filesystem::path& home,
                                                                std::shared_ptr<const ShellRunning> shell,
                                                                Measure measure)
{
    switch (layout.kind) {
    case PlatformLayout::Kind::macOS:
        return std::make_shared<DiskutilStartupVolumes>(std::move(shell));
    case PlatformLayout::Kind::linuxDesktop:
        return std::make_shared<MountedStartupVolumes>(layout, home, std::move(measure));
    }
    // Reached for a kind outside the cases above, so the result can be null.
    return nullptr;
}

} // namespace sorvaline
