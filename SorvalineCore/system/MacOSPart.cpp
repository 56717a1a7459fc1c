/*
 * Sums the operating system's bytes and the swap bytes from one of two sources, the volume list or
 * the used bytes of the layout's mounts, and never mixes the two.
 */
#include "system/MacOSPart.h"

#include "model/ByteCount.h"

namespace sorvaline {

MacOSPart MacOSPart::measure(const std::optional<std::vector<StartupVolume>>& volumes, const StatfsUsed& statfsUsed,
                             const PlatformLayout& layout)
{
    MacOSPart part;
    if (volumes) {
        // A volume of any other part counts in neither sum.
        for (const auto& volume : *volumes) {
            if (volume.part == StartupVolume::Part::swap)
                part.swapBytes = saturatingAdd(part.swapBytes, volume.usedBytes);
            else if (volume.part == StartupVolume::Part::operatingSystem)
                part.bytes = saturatingAdd(part.bytes, volume.usedBytes);
        }
        part.measuredRecovery = true;
        return part;
    }
    // A mount that gives no figure adds 0, so a failed reading lowers the sum without any sign of
    // it in the result.
    for (const auto& mount : layout.systemVolumeMounts)
        part.bytes = saturatingAdd(part.bytes, statfsUsed(mount).value_or(0));
    if (layout.swapVolumeMount)
        part.swapBytes = statfsUsed(*layout.swapVolumeMount).value_or(0);
    part.measuredRecovery = false;
    return part;
}

} // namespace sorvaline
