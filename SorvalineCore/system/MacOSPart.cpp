#include "system/MacOSPart.h"

#include "model/ByteCount.h"

namespace sorvaline {

const QSet<QString>& MacOSPart::volumeRoles()
{
    static const QSet<QString> roles = {QStringLiteral("System"), QStringLiteral("Preboot"),
                                        QStringLiteral("Recovery"), QStringLiteral("Update")};
    return roles;
}

MacOSPart MacOSPart::measure(const std::optional<std::vector<APFSVolume>>& volumes, const StatfsUsed& statfsUsed,
                             const PlatformLayout& layout)
{
    MacOSPart part;
    if (volumes) {
        const QString vm = QStringLiteral("VM");
        for (const auto& volume : *volumes) {
            if (volume.roles.contains(vm)) {
                part.swapBytes = saturatingAdd(part.swapBytes, volume.usedBytes);
                continue;
            }
            for (const auto& role : volume.roles) {
                if (volumeRoles().contains(role)) {
                    part.bytes = saturatingAdd(part.bytes, volume.usedBytes);
                    break;
                }
            }
        }
        part.measuredRecovery = true;
        return part;
    }
    for (const auto& mount : layout.systemVolumeMounts)
        part.bytes = saturatingAdd(part.bytes, statfsUsed(mount).value_or(0));
    if (layout.swapVolumeMount)
        part.swapBytes = statfsUsed(*layout.swapVolumeMount).value_or(0);
    part.measuredRecovery = false;
    return part;
}

} // namespace sorvaline
