#pragma once
// The volumes of the container that holds the user's data, from diskutil's property list. Every failure
// gives no list: the accounting then falls back to file-system statistics.
#include "system/APFSVolume.h"
#include "system/ShellRunning.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvaline {

class APFSVolumes {
public:
    // The device name (without "/dev/") of the file system mounted at a path.
    using MountSource = std::function<std::optional<std::string>(const std::filesystem::path&)>;

    APFSVolumes() = delete;

    // Roles whose volumes make up macOS; a volume with one of them must carry a size.
    static const QSet<QString>& macOSRoles();

    static std::optional<std::vector<APFSVolume>> list(const ShellRunning& shell, const MountSource& mountSource);
    // The same with the mount source read from the file system.
    static std::optional<std::vector<APFSVolume>> list(const ShellRunning& shell);

    // The volumes of the container holding `device`; without a device, of the first container
    // carrying both the System and the Data role. Only the XML form diskutil writes is read, up to
    // 16 MiB and 64 levels of nesting.
    static std::optional<std::vector<APFSVolume>> parse(const QByteArray& propertyList,
                                                        const std::optional<QString>& device);

    // disk3s1s1 (a sealed system's snapshot) gives disk3s1; anything else is returned unchanged.
    static QString deviceWithoutSnapshot(const QString& device);
    // disk3 for disk3s5.
    static std::optional<QString> containerReference(const QString& device);
};

} // namespace sorvaline
