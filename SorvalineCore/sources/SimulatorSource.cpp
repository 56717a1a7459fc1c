/*
 * Asks simctl for its devices and its runtime images and turns both lists into scan items. A
 * device gives two alternatives for one folder, an erase command and a quarantine move, measured
 * and locked separately; a runtime gives one delete command. The device list is used twice, for
 * the device items and to tell which runtimes are in use, so when it is missing the runtimes are
 * still shown but locked. One failed list makes the result partial without holding back the other.
 */
#include "sources/SimulatorSource.h"

#include "scan/ScanItemBuilder.h"
#include "sources/EntryKind.h"
#include "sources/MeasurePath.h"
#include "sources/SourceHelpers.h"
#include "system/ToolLocator.h"
#include "texts/CopyActions.h"
#include "texts/CopyAgentSources.h"
#include "texts/CopyDeveloperSources.h"

#include <QRegularExpression>

namespace sorvaline {

using namespace Qt::StringLiterals;

namespace {

const QString xcrun = u"xcrun"_s;
constexpr std::int64_t idleThresholdDays = 30;

// Identifiers from the report end up in a path and in simctl commands, so their form is checked
// first. "../x" would lead out of the devices folder, and "all" is a word that simctl erase takes
// to mean every device.
bool isUUID(const QString& text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        u"[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}"_s));
    return pattern.match(text).hasMatch();
}

std::filesystem::path devicesFolder(const std::filesystem::path& home)
{
    return home / "Library/Developer/CoreSimulator/Devices";
}

// The list a command printed, or none when it did not run, failed, or printed something unreadable.
template <typename Parse>
auto listFrom(const ShellRunning& shell, const QStringList& arguments, Parse parse)
    -> std::optional<typename decltype(parse(QString()))::value_type>
{
    // Output is read only after a zero exit status, so text printed by a failing command is never
    // taken for a list. The three kinds of failure look alike to the caller.
    const ShellOutcome outcome = shell.run(xcrun, arguments);
    if (!outcome || outcome->status != 0)
        return std::nullopt;
    auto parsed = parse(outcome->stdout_);
    if (!parsed)
        return std::nullopt;
    return std::move(*parsed);
}

} // namespace

const QStringList& SimulatorSource::deviceListArguments()
{
    static const QStringList arguments{u"simctl"_s, u"list"_s, u"devices"_s, u"-j"_s};
    return arguments;
}

const QStringList& SimulatorSource::runtimeListArguments()
{
    static const QStringList arguments{u"simctl"_s, u"runtime"_s, u"list"_s, u"-j"_s};
    return arguments;
}

SimulatorSource::DeviceItems SimulatorSource::itemsForDevice(const SimDevice& device,
                                                             const std::filesystem::path& folder,
                                                             const QDateTime& now, const Measuring& measuring)
{
    // Two measurements, because the two items free different amounts: the quarantine moves the
    // whole folder, while the erase item counts just "data" inside it.
    const DirectoryStats whole = measurePath(folder, measuring);
    const DirectoryStats data = measurePath(folder / "data", measuring);
    // The report's date wins; the newest change in the folder stands in when it has none.
    const std::optional<QDateTime> lastUse = device.lastBootedAt ? device.lastBootedAt : whole.newestModification;
    const QString runtime = SimctlParser::runtimeName(device.runtime);

    QString what = Copy::simulatorWhat(device.name, runtime);
    if (const auto note = idleDaysNote(lastUse, now, idleThresholdDays))
        what += u' ' + *note;
    // Any state other than "Shutdown" counts as running, including one this code doesn't know.
    const std::optional<QString> running =
        device.state == u"Shutdown"_s ? std::nullopt : std::optional<QString>(Copy::simulatorRunningShutDown());
    // Both items carry the same group, marking them as alternatives: their sizes overlap and must
    // not be added up.
    const QString group = u"simulator."_s + device.udid;

    // Running comes first and locks both items. Unreadable files lock only the item whose own
    // measurement met them, so a partial reading outside "data" can lock the quarantine and leave
    // the erase open.
    const auto lockFor = [&](const DirectoryStats& stats) -> std::optional<QString> {
        if (running)
            return running;
        if (stats.partial)
            return Copy::filesCouldNotRead();
        return std::nullopt;
    };

    // Marked irreversible by the `true` beside the command. The item names the whole device folder
    // even though its size is that of "data".
    ScanItem erase = ScanItemBuilder(SourceID::simulators, device.udid + u".erase"_s,
                                     Copy::contentsOfTitle(device.name, runtime))
                         .urls({folder})
                         .size(data.allocatedBytes)
                         .lastTouched(lastUse)
                         .safety(SafetyLevel::yellow)
                         .action(ActionKind::command({xcrun, u"simctl"_s, u"erase"_s, device.udid}), true)
                         .explanation(Explanation{what, Copy::simctlEraseDeletesApps(), Copy::installRunAppsSimulator()})
                         .alternativeGroup(group)
                         .lockedBecause(lockFor(data))
                         .build();

    // Moves the folder to quarantine without calling simctl, and so is not marked irreversible.
    ScanItem remove = ScanItemBuilder(SourceID::simulators, device.udid + u".delete"_s,
                                      Copy::simulatorTitle(device.name, runtime))
                          .urls({folder})
                          .size(whole.allocatedBytes)
                          .lastTouched(lastUse)
                          .safety(SafetyLevel::yellow)
                          .action(ActionKind::quarantine())
                          .explanation(Explanation{what, Copy::deviceFolderMovesQuarantine(), Copy::restoreWithin7Days()})
                          .alternativeGroup(group)
                          .lockedBecause(lockFor(whole))
                          .build();

    return DeviceItems{{std::move(erase), std::move(remove)}, whole.partial || data.partial};
}

ScanResult SimulatorSource::deviceItems(const std::vector<SimDevice>& devices, const ScanContext& context)
{
    ScanResult result;
    const std::filesystem::path root = devicesFolder(context.home);
    for (const SimDevice& device : devices) {
        // The folder is built from the home and the udid, not from the report's dataPath, so it
        // stays directly below the devices folder. A device whose folder is missing or is no real
        // folder gives no item.
        if (!isUUID(device.udid))
            continue;
        const std::filesystem::path folder = root / device.udid.toStdString();
        if (entryKind(folder) != EntryKind::directory)
            continue;
        DeviceItems found = itemsForDevice(device, folder, context.now, context);
        for (ScanItem& item : found.items)
            result.items.push_back(std::move(item));
        result.partial = result.partial || found.partial;
    }
    return result;
}

// The order decides which reason is shown: not knowing the devices comes before use, and use
// before the deletable flag. A runtime that is in use and not deletable is therefore reported as
// in use.
std::optional<QString> SimulatorSource::runtimeLockReason(const SimRuntime& runtime,
                                                          const std::optional<QSet<QString>>& inUse)
{
    if (!inUse)
        return Copy::simulatorListCouldNot();
    if (inUse->contains(runtime.runtimeIdentifier))
        return Copy::simulatorsUseRuntimeRemove();
    if (!runtime.deletable)
        return Copy::shownForInformation();
    return std::nullopt;
}

ScanItem SimulatorSource::runtimeItem(const SimRuntime& runtime, const std::optional<QSet<QString>>& inUse)
{
    const QString label = runtime.platform() + u' ' + runtime.version;
    // The item is keyed and deleted by `identifier`, the image's own UUID, while
    // `runtimeIdentifier` serves for the label and the in-use check.
    ScanItemBuilder builder(SourceID::simulators, u"runtime."_s + runtime.identifier,
                            Copy::simulatorRuntimeTitle(label));
    if (runtime.path)
        builder.urls({std::filesystem::path(runtime.path->toStdString())});
    // The size is the one the report gives; nothing is measured on disk for a runtime.
    return builder.size(runtime.sizeBytes)
        .lastTouched(runtime.lastUsedAt)
        .safety(SafetyLevel::yellow)
        .action(ActionKind::command({xcrun, u"simctl"_s, u"runtime"_s, u"delete"_s, runtime.identifier}), true)
        .explanation(Explanation{Copy::simulatorRuntimeWhat(label), Copy::simctlRuntimeDeleteDeletes(label),
                                 Copy::xcodeDownloadsNeededDownload(runtime.sizeBytes)})
        .lockedBecause(runtimeLockReason(runtime, inUse))
        .build();
}

ScanResult SimulatorSource::runtimeItems(const std::vector<SimRuntime>& runtimes,
                                         const std::optional<std::vector<SimDevice>>& devices)
{
    std::optional<QSet<QString>> inUse;
    // No device list leaves `inUse` unset, which locks every runtime; an empty list sets an empty
    // set, which locks none for use. Each listed device counts, even one that gives no item of its
    // own.
    if (devices) {
        inUse.emplace();
        for (const SimDevice& device : *devices)
            inUse->insert(device.runtime);
    }
    ScanResult result;
    for (const SimRuntime& runtime : runtimes)
        if (isUUID(runtime.identifier))
            result.items.push_back(runtimeItem(runtime, inUse));
    return result;
}

// Erase and runtime items carry commands, so among this source's items the quarantine action alone
// marks the device folder.
bool SimulatorSource::isDeviceFolderItem(const ScanItem& item)
{
    return item.source == SourceID::simulators && item.action.is<ActionKind::Quarantine>() &&
           item.safety != SafetyLevel::locked;
}

// Works on the path text and never looks at the disk, as the folder has been moved away by then.
// For "/Users/me/Library/Developer/CoreSimulator/Devices/X" the parent ends in the four names of
// `tail`, so it matches; the Devices folder itself does not, since its parent ends in
// CoreSimulator.
bool SimulatorSource::holdsDeviceFolder(const std::vector<std::filesystem::path>& movedOriginals)
{
    static const std::vector<std::string> tail{"Library", "Developer", "CoreSimulator", "Devices"};
    for (const std::filesystem::path& original : movedOriginals) {
        std::vector<std::string> components;
        // The root counts as a component, so a devices folder directly below it qualifies too.
        for (const auto& part : original.lexically_normal().parent_path())
            if (!part.empty())
                components.push_back(part.string());
        if (components.size() > tail.size() &&
            std::equal(tail.begin(), tail.end(), components.end() - std::ptrdiff_t(tail.size())))
            return true;
    }
    return false;
}

ScanResult SimulatorSource::scan(const ScanContext& context) const
{
    // Where the platform has no simulator tools, there is nothing to ask and nothing to note.
    if (!context.layout.hasSimulatorTools || !commandLineToolsInstalled(*context.shell, context.layout))
        return ScanResult::empty();
    const auto devices = listFrom(*context.shell, deviceListArguments(), &SimctlParser::devices);
    const auto runtimes = listFrom(*context.shell, runtimeListArguments(), &SimctlParser::runtimes);

    ScanResult deviceResult;
    if (devices) {
        deviceResult = deviceItems(*devices, context);
    } else {
        deviceResult.partial = true;
        deviceResult.errors.push_back(Copy::xcodeCouldNotList());
    }
    ScanResult runtimeResult;
    if (runtimes) {
        // `devices` is passed on even when it is none, so that the runtimes come out locked rather
        // than looking unused.
        runtimeResult = runtimeItems(*runtimes, devices);
    } else {
        runtimeResult.partial = true;
        runtimeResult.errors.push_back(Copy::xcodeCouldNotListSimulator());
    }
    return ScanResult::merged({deviceResult, runtimeResult});
}

} // namespace sorvaline
