/*
 * Picks, by the layout's kind, the concrete class behind each system interface and returns it as a
 * shared pointer to const, so callers see only the interface. Three of the functions switch on the
 * kind; diskAccounting has no switch of its own and gets its platform part through startupVolumes.
 * Nothing is kept between calls: each one builds a new object from what is passed in.
 */
#include "platform/ThisMachine.h"

#include "platform/linux/MountedStartupVolumes.h"
#include "platform/linux/PkexecAdminRunner.h"
#include "platform/linux/ProcInspector.h"
#include "platform/macos/AppleScriptAdminRunner.h"
#include "platform/macos/DiskutilStartupVolumes.h"
#include "platform/macos/RunningProcessInspector.h"

namespace sorvaline::ThisMachine {

std::shared_ptr<const StartupVolumes> startupVolumes(const PlatformLayout& layout, const std::filesystem::path& home,
                                                     std::shared_ptr<const ShellRunning> shell,
                                                     StartupVolumes::Measure measure)
{
    // The shell is used only in the macOS case and the measure only in the Linux one. Without a
    // default label, a compiler can warn when a kind is added but not handled here.
    switch (layout.kind) {
    case PlatformLayout::Kind::macOS:
        return std::make_shared<DiskutilStartupVolumes>(std::move(shell));
    case PlatformLayout::Kind::linuxDesktop:
        return std::make_shared<MountedStartupVolumes>(layout, home, std::move(measure));
    }
    // Reached only by a kind that matches no case; the caller then gets a null pointer.
    return nullptr;
}

DiskAccounting diskAccounting(const PlatformLayout& layout, const std::filesystem::path& home,
                              std::shared_ptr<const ShellRunning> shell, bool hasFullDiskAccess,
                              std::vector<std::filesystem::path> quarantineRoots)
{
    // No measure is passed, so the default declared in the header applies.
    return DiskAccounting::standard(layout, home, startupVolumes(layout, home, std::move(shell)), hasFullDiskAccess,
                                    std::move(quarantineRoots));
}

std::shared_ptr<const ProcessInspecting> processInspector(const PlatformLayout& layout)
{
    switch (layout.kind) {
    case PlatformLayout::Kind::macOS:
        return std::make_shared<RunningProcessInspector>(&captureOutput, &processIsAlive);
    case PlatformLayout::Kind::linuxDesktop: {
        ProcInspector::Options options;
        options.applicationFolders = layout.desktopEntryFolders;
        return std::make_shared<ProcInspector>(std::move(options));
    }
    }
    return nullptr;
}

std::shared_ptr<const AdminRunning> adminRunner(const PlatformLayout& layout, std::shared_ptr<const ShellRunning> shell,
                                                const QString& purpose)
{
    switch (layout.kind) {
    case PlatformLayout::Kind::macOS:
        return std::make_shared<AppleScriptAdminRunner>(std::move(shell), purpose);
    case PlatformLayout::Kind::linuxDesktop:
        return std::make_shared<PkexecAdminRunner>(std::move(shell), std::vector<std::filesystem::path>{});
    }
    return nullptr;
}

} // namespace sorvaline::ThisMachine
