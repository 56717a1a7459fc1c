#pragma once
// Scan source: simulator devices, offered as an erase or as a quarantine of their folder, and
// simulator runtime images, offered for deletion while no device uses them.
#include "scan/SourceBase.h"
#include "sources/SimctlParser.h"
#include "sources/MeasurePath.h"

#include <QSet>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <stop_token>
#include <vector>

namespace sorvaline {

class SimulatorSource final : public SourceBase {
public:
    struct DeviceItems {
        std::vector<ScanItem> items; // the erase item, then the folder item
        bool partial = false;
    };

    SimulatorSource() : SimulatorSource(SourceID::simulators, true) {}
    SimulatorSource(SourceID id, bool requiresDeveloperMode) : SourceBase(id, requiresDeveloperMode) {}

    static const QStringList& deviceListArguments();
    static const QStringList& runtimeListArguments();

    static ScanResult deviceItems(const std::vector<SimDevice>& devices, const ScanContext& context);
    static DeviceItems itemsForDevice(const SimDevice& device, const std::filesystem::path& folder,
                                      const QDateTime& now, const Measuring& measuring = {});
    // Without a device list, every runtime is locked: nobody can tell which ones are in use.
    static ScanResult runtimeItems(const std::vector<SimRuntime>& runtimes,
                                   const std::optional<std::vector<SimDevice>>& devices);
    static ScanItem runtimeItem(const SimRuntime& runtime, const std::optional<QSet<QString>>& inUse);
    static std::optional<QString> runtimeLockReason(const SimRuntime& runtime,
                                                    const std::optional<QSet<QString>>& inUse);

    // An offered (not locked) quarantine item of this source: a device folder.
    static bool isDeviceFolderItem(const ScanItem& item);
    // Whether a quarantine entry holds a device folder, given the original locations of its moves
    // (the entry type lives in a higher layer).
    static bool holdsDeviceFolder(const std::vector<std::filesystem::path>& movedOriginals);

    ScanResult scan(const ScanContext& context) const override;
};

} // namespace sorvaline
