/*
 * Lists the start-up container's volumes and reduces each one's APFS roles to the part the
 * accounting works with. The listing comes from APFSVolumes, run with the stored shell and mount
 * source, and its result goes straight through the role mapping. An absent result means the
 * volumes could not be listed, which callers must keep apart from an empty list.
 */
#include "platform/macos/DiskutilStartupVolumes.h"

#include "system/FileSystemStats.h"

#include <algorithm>

namespace sorvaline {

DiskutilStartupVolumes::DiskutilStartupVolumes(std::shared_ptr<const ShellRunning> shell,
                                               APFSVolumes::MountSource mountSource)
    : shell_(std::move(shell)), mountSource_(std::move(mountSource))
{
    // Filled in here so that the listing is handed a callable mount source even when the caller
    // gave none.
    if (!mountSource_)
        mountSource_ = [](const std::filesystem::path& path) { return statfsMountSource(path); };
}

const QSet<QString>& DiskutilStartupVolumes::operatingSystemRoles()
{
    static const QSet<QString> roles = {QStringLiteral("System"), QStringLiteral("Preboot"),
                                        QStringLiteral("Recovery"), QStringLiteral("Update")};
    return roles;
}

std::vector<StartupVolume> DiskutilStartupVolumes::neutral(const std::vector<APFSVolume>& volumes)
{
    std::vector<StartupVolume> out;
    out.reserve(volumes.size());
    for (const auto& volume : volumes) {
        StartupVolume::Part part = StartupVolume::Part::other;
        // VM is tested first, so a volume with both "VM" and "System" counts as swap and not as
        // operating system. A volume with no roles, or only "Data", stays other.
        if (volume.roles.contains(QStringLiteral("VM")))
            part = StartupVolume::Part::swap;
        else if (std::any_of(volume.roles.begin(), volume.roles.end(),
                             [](const QString& role) { return operatingSystemRoles().contains(role); }))
            part = StartupVolume::Part::operatingSystem;
        out.push_back(StartupVolume{volume.name, part, volume.usedBytes, volume.measuredPartially});
    }
    return out;
}

// The diskutil run is bounded by its own 30-second limit and does not observe a stop.
std::optional<std::vector<StartupVolume>> DiskutilStartupVolumes::list(std::stop_token) const
{
    if (!shell_)
        return std::nullopt;
    const auto volumes = APFSVolumes::list(*shell_, mountSource_);
    if (!volumes)
        return std::nullopt;
    return neutral(*volumes);
}

} // namespace sorvaline
