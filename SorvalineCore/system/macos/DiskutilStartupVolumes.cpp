#include "system/macos/DiskutilStartupVolumes.h"

#include "system/FileSystemStats.h"

namespace sorvaline {

DiskutilStartupVolumes::DiskutilStartupVolumes(std::shared_ptr<const ShellRunning> shell,
                                               APFSVolumes::MountSource mountSource)
    : shell_(std::move(shell)), mountSource_(std::move(mountSource))
{
    if (!mountSource_)
        mountSource_ = [](const std::filesystem::path& path) { return statfsMountSource(path); };
}

// The diskutil run is bounded by its own 30-second limit and does not observe a stop.
std::optional<std::vector<APFSVolume>> DiskutilStartupVolumes::list(std::stop_token) const
{
    if (!shell_)
        return std::nullopt;
    return APFSVolumes::list(*shell_, mountSource_);
}

} // namespace sorvaline
