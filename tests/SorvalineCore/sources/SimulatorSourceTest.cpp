/*
 * Checks how the JSON reports of Xcode's simctl are parsed and how the simulator source turns them
 * into items to erase, delete or only show. The parser tests pass report text in directly, partly
 * from recorded fixtures. The scan tests script a FakeShell that answers xcode-select and then the
 * two list commands, so no developer tools are needed. A device gives items only if its folder
 * exists in the home, while a runtime's lock depends on whether the device list could be read and
 * which runtimes its devices use.
 */
#include "EverydayFixtures.h"

#include "sources/SimctlParser.h"
#include "sources/SimulatorSource.h"

#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/time.h>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

QString fixture(const char* name)
{
    QFile file(QStringLiteral(SORVALINE_FIXTURES_DIR "/sources/") + QString::fromUtf8(name));
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns a
    // QString. If the file cannot be opened, the failure is recorded and the test goes on with
    // empty text.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

// These ids and the runtime match the recorded reports, where deviceA is the booted iPad and
// deviceB the iPhone 15 that is shut down. Changing them here means changing the fixtures too.
const QString deviceA = "A1C2D3E4-0000-4000-8000-00000000000A";
const QString deviceB = "B1C2D3E4-0000-4000-8000-00000000000B";
const QString iOS17 = "com.apple.CoreSimulator.SimRuntime.iOS-17-0";

void setModified(const fs::path& path, const QDateTime& when)
{
    const time_t secs = when.toSecsSinceEpoch();
    // utimes takes the access time first and the modification time second. Both get whole seconds,
    // so a date with milliseconds would not compare equal afterwards.
    const timeval times[2] = {{secs, 0}, {secs, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

// Answers the three commands a scan runs. A deviceStatus other than 0 makes only the device list
// fail; the runtime list still succeeds, so the two failures can be tested apart.
std::shared_ptr<FakeShell> simctlShell(const QString& devices, const QString& runtimes, int deviceStatus = 0)
{
    auto shell = std::make_shared<FakeShell>();
    shell->on("xcode-select", {"-p"}, FakeShell::result("/Applications/Xcode.app/Contents/Developer\n"));
    shell->on("xcrun", SimulatorSource::deviceListArguments(), FakeShell::result(devices, {}, deviceStatus));
    shell->on("xcrun", SimulatorSource::runtimeListArguments(), FakeShell::result(runtimes));
    return shell;
}

SimDevice shutDownDevice(const QString& udid, std::optional<QDateTime> lastUse = std::nullopt)
{
    return SimDevice{udid, "iPhone 15", iOS17, "Shutdown", std::nullopt, lastUse};
}

} // namespace

TEST(SimctlParser, RecordedDeviceReportIgnoresExtraKeys)
{
    const auto devices = SimctlParser::devices(fixture("simctl-list-devices.json"));
    ASSERT_TRUE(devices.has_value());
    ASSERT_EQ(devices->size(), 3u);
    const SimDevice& ipad = (*devices)[0];
    EXPECT_EQ(ipad.udid, deviceA);
    EXPECT_EQ(ipad.runtime, iOS17);
    EXPECT_EQ(ipad.state, "Booted");
    EXPECT_EQ(ipad.lastBootedAt, utc(2024, 5, 20, 18, 2, 11, 532)); // lastUsedAt wins
    EXPECT_EQ((*devices)[1].lastBootedAt, utc(2024, 3, 1, 9, 15));
    EXPECT_TRUE((*devices)[1].dataPath.has_value());
    const SimDevice& watch = (*devices)[2];
    EXPECT_EQ(watch.runtime, "com.apple.CoreSimulator.SimRuntime.watchOS-10-2");
    EXPECT_EQ(watch.lastBootedAt, utc(2024, 2, 2, 2, 2, 2)); // a null lastUsedAt counts as absent
}

TEST(SimctlParser, DeviceReportShapes)
{
    // An empty devices object is a valid report without simulators, but a missing devices key is
    // an error. One bad entry, such as a device without a state or with a number as dataPath,
    // makes the whole report unreadable.
    EXPECT_EQ(SimctlParser::devices(R"({"devices":{}})"), std::vector<SimDevice>{});
    for (const char* bad : {"{}", "", "not json", R"({"devices":[]})", R"({"devices":{"r":[{"udid":"u","name":"n"}]}})",
                            R"({"devices":{"r":[{"udid":"u","name":"n","state":"Shutdown","dataPath":3}]}})",
                            R"({"devices":{"r":{"udid":"u"}}})"})
        EXPECT_EQ(SimctlParser::devices(bad), std::unexpected(SimctlError::unreadable)) << bad;
    const auto unreadableDate = SimctlParser::devices(
        R"({"devices":{"r":[{"udid":"u","name":"n","state":"Shutdown","lastUsedAt":"yesterday","lastBootedAt":"2024-01-01T00:00:00Z"}]}})");
    ASSERT_TRUE(unreadableDate.has_value());
    // A lastUsedAt that is present but cannot be parsed leaves the date absent, even though
    // lastBootedAt is valid here. Only a missing or null lastUsedAt falls back to lastBootedAt.
    EXPECT_EQ(unreadableDate->at(0).lastBootedAt, std::nullopt);
}

TEST(SimctlParser, RecordedRuntimeReport)
{
    const auto runtimes = SimctlParser::runtimes(fixture("simctl-runtime-list.json"));
    ASSERT_TRUE(runtimes.has_value());
    ASSERT_EQ(runtimes->size(), 3u);
    EXPECT_EQ((*runtimes)[0].identifier, "0A1B2C3D-0000-4000-8000-000000000001"); // keys ignored, sorted
    EXPECT_EQ((*runtimes)[0].platform(), "watchOS");
    // This size is above 4294967295, so it does not fit in 32 bits.
    EXPECT_EQ((*runtimes)[1].sizeBytes, 7033459183);
    EXPECT_EQ((*runtimes)[1].lastUsedAt, utc(2024, 5, 1, 8, 0, 0, 123));
    EXPECT_TRUE((*runtimes)[1].deletable);
    EXPECT_FALSE((*runtimes)[2].deletable);
    EXPECT_EQ((*runtimes)[2].path, std::nullopt);
    // Unlike the device report, the runtime report has no outer key: its entries sit at the top
    // level, so "{}" is an empty list and not an error.
    EXPECT_EQ(SimctlParser::runtimes("{}"), std::vector<SimRuntime>{});
    // Sizes must be whole, non-negative JSON numbers. A string, a fraction and a negative value
    // each make the whole report unreadable.
    EXPECT_EQ(SimctlParser::runtimes(
                  R"({"k":{"identifier":"i","runtimeIdentifier":"r","version":"1","sizeBytes":"12"}})"),
              std::unexpected(SimctlError::unreadable));
    EXPECT_EQ(SimctlParser::runtimes(
                  R"({"k":{"identifier":"i","runtimeIdentifier":"r","version":"1","sizeBytes":1.5}})"),
              std::unexpected(SimctlError::unreadable));
    EXPECT_EQ(SimctlParser::runtimes(
                  R"({"k":{"identifier":"i","runtimeIdentifier":"r","version":"1","sizeBytes":-123}})"),
              std::unexpected(SimctlError::unreadable));
}

TEST(SimctlParser, NamesAndDates)
{
    // The name is rewritten only when both the known prefix and a version are there: the prefix
    // goes, the first dash becomes a space and the next a dot, so iOS-18-1 reads "iOS 18.1".
    // Anything else comes back unchanged.
    EXPECT_EQ(SimctlParser::runtimeName("iOS-17-0"), "iOS-17-0");
    EXPECT_EQ(SimctlParser::runtimeName("com.apple.CoreSimulator.SimRuntime.iOS-18-1"), "iOS 18.1");
    EXPECT_EQ(SimctlParser::runtimeName("com.apple.CoreSimulator.SimRuntime.xrOS"),
              "com.apple.CoreSimulator.SimRuntime.xrOS");
    EXPECT_EQ(SimctlParser::platformName("com.apple.CoreSimulator.SimRuntime.watchOS-10-2"), "watchOS");
    EXPECT_EQ(SimctlParser::parseDate("2024-05-01T08:00:00Z"), utc(2024, 5, 1, 8));
    EXPECT_EQ(SimctlParser::parseDate("2024-05-01T08:00:00.250Z"), utc(2024, 5, 1, 8, 0, 0, 250));
    for (const char* bad : {"2024-05-01", "2024-05-01 08:00:00Z", "", "2024-13-01T08:00:00Z"})
        EXPECT_EQ(SimctlParser::parseDate(bad), std::nullopt) << bad;
}

TEST(SimctlParser, DatesOutsideTheYears1To9999AreAbsent)
{
    // The limits apply to the moment in UTC, not to the digits as written. 00:30 at +01:00 on the
    // first day of year 1 is 23:30 the day before, and 23:30 at -01:00 on the last day of 9999 is
    // 00:30 in the year 10000, so both are absent. Offsets are read with or without a colon.
    const struct {
        const char* text;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"0001-01-01T00:00:00Z", utc(1, 1, 1)},
        {"9999-12-31T23:59:59.999Z", utc(9999, 12, 31, 23, 59, 59, 999)},
        {"2024-05-01T10:00:00+0200", utc(2024, 5, 1, 8)},
        {"0001-01-01T00:30:00+01:00", std::nullopt},
        {"0001-01-01T00:30:00.5+0100", std::nullopt},
        {"9999-12-31T23:30:00-01:00", std::nullopt},
        {"9999-12-31T23:30:00.250-0100", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SimctlParser::parseDate(c.text), c.expected) << c.text;

    const auto devices = SimctlParser::devices(
        R"({"devices":{"r":[{"udid":"u","name":"n","state":"Shutdown","lastUsedAt":"9999-12-31T23:30:00-01:00"}]}})");
    ASSERT_TRUE(devices.has_value());
    // An out-of-range date costs only the date; the device itself stays in the report.
    EXPECT_EQ(devices->at(0).lastBootedAt, std::nullopt);
}

// A runtime path is taken as a folder by itself: a relative one would be read against the process's own
// folder, and one with a NUL would end there.
TEST(SimctlParser, ARuntimePathThatNamesNoFolderByItselfMakesTheReportUnreadable)
{
    const auto report = [](const char* path) {
        return QStringLiteral(R"({"k":{"identifier":"i","runtimeIdentifier":"r","version":"1","sizeBytes":1,"path":"%1"}})")
            .arg(QString::fromUtf8(path));
    };
    // The doubled backslash puts the JSON escape for NUL into the text, and the NUL appears only
    // once the JSON is parsed. A real NUL could not be passed this way, as it would end the C
    // string.
    for (const char* bad : {"/Library/Developer/CoreSimulator/Images/x\\u0000/../..", "\\u0000", "/a\\u0000",
                            "Library/relative", "relative", "./x", "../x", ""})
        EXPECT_EQ(SimctlParser::runtimes(report(bad)), std::unexpected(SimctlError::unreadable)) << bad;
    const auto plain = SimctlParser::runtimes(report("/Library/Developer/CoreSimulator/Images/x.dmg"));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->at(0).path, "/Library/Developer/CoreSimulator/Images/x.dmg");
}

TEST(SimulatorSource, RecordedReportsGiveDeviceAndRuntimeItems)
{
    TempDir home;
    const fs::path devices = home / "Library/Developer/CoreSimulator/Devices";
    // A device in the report yields items only when its folder exists here, so both need one
    // before the scan.
    home.writeFile(fs::path("Library/Developer/CoreSimulator/Devices") / deviceB.toStdString() / "data/app", "x");
    home.writeFile(fs::path("Library/Developer/CoreSimulator/Devices") / deviceA.toStdString() / "data/app", "x");
    // The watch's folder is a link: no item.
    fs::create_directory_symlink(devices / deviceB.toStdString(), devices / "C1C2D3E4-0000-4000-8000-00000000000C");
    auto shell = simctlShell(fixture("simctl-list-devices.json"), fixture("simctl-runtime-list.json"));
    const ScanResult result = SimulatorSource().scan(contextFor(home.path(), std::make_shared<FakeProcessInspector>(), shell));

    EXPECT_EQ(idsOf(result.items),
              (std::vector<QString>{deviceA + ".delete", deviceA + ".erase", deviceB + ".delete", deviceB + ".erase",
                                    "runtime.0A1B2C3D-0000-4000-8000-000000000001",
                                    "runtime.0F1E2D3C-0000-4000-8000-000000000002",
                                    "runtime.1C2D3E4F-0000-4000-8000-000000000003"}));
    EXPECT_FALSE(result.partial);
    const ScanItem* erase = findItem(result.items, deviceB + ".erase");
    EXPECT_EQ(erase->title, "Contents of iPhone 15 (iOS 17.0)");
    EXPECT_EQ(erase->action, ActionKind::command({"xcrun", "simctl", "erase", deviceB}));
    EXPECT_TRUE(erase->irreversible);
    EXPECT_EQ(erase->safety, SafetyLevel::yellow);
    EXPECT_EQ(erase->alternativeGroup, "simulator." + deviceB);
    // 2024-03-01 to the fixture's 2024-06-01: 92 days.
    EXPECT_EQ(erase->explanation.what, "The iPhone 15 simulator (iOS 17.0): its apps, data and settings. Not used for 92 days.");
    const ScanItem* folder = findItem(result.items, deviceB + ".delete");
    EXPECT_EQ(folder->title, "iPhone 15 simulator (iOS 17.0)");
    // The two items clean up differently: .delete moves the device folder to quarantine, while
    // .erase runs simctl and cannot be undone.
    EXPECT_EQ(folder->action, ActionKind::quarantine());
    EXPECT_TRUE(SimulatorSource::isDeviceFolderItem(*folder));
    EXPECT_FALSE(SimulatorSource::isDeviceFolderItem(*erase));
    // The booted iPad locks both of its items.
    for (const char* suffix : {".erase", ".delete"}) {
        const ScanItem* item = findItem(result.items, deviceA + suffix);
        EXPECT_EQ(item->lockReason, "This simulator is running. Shut it down to clean this up.");
        // The lock matters, not just the id: deviceB's .delete item counts as a device folder
        // item, but the same item of the running deviceA does not.
        EXPECT_FALSE(SimulatorSource::isDeviceFolderItem(*item));
    }
    const ScanItem* used = findItem(result.items, "runtime.0F1E2D3C-0000-4000-8000-000000000002");
    EXPECT_EQ(used->title, "iOS 17.0 simulator runtime");
    EXPECT_EQ(used->lockReason, "Simulators use this runtime. Remove those simulators first to make it available.");
    EXPECT_EQ(used->action,
              ActionKind::command({"xcrun", "simctl", "runtime", "delete", "0F1E2D3C-0000-4000-8000-000000000002"}));
    // The watch runtime is used by a device whose folder was skipped: still in use.
    EXPECT_EQ(findItem(result.items, "runtime.0A1B2C3D-0000-4000-8000-000000000001")->safety, SafetyLevel::locked);
    const ScanItem* bundled = findItem(result.items, "runtime.1C2D3E4F-0000-4000-8000-000000000003");
    EXPECT_EQ(bundled->lockReason, "Shown for information. Sorvaline does not remove it.");
    // The report gives no path for this runtime, so there is no location to show.
    EXPECT_TRUE(bundled->urls.empty());
}

TEST(SimulatorSource, UnusedDeletableRuntimeIsOffered)
{
    const SimRuntime runtime{"0F1E2D3C-0000-4000-8000-000000000002", iOS17, "17.0", 2000000000, true, std::nullopt,
                             QString("/Library/x.dmg")};
    // An empty device list means that no simulator uses the runtime, so it is offered. That
    // differs from a list that could not be read, which locks every runtime.
    const ScanResult result = SimulatorSource::runtimeItems({runtime}, std::vector<SimDevice>{});
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].safety, SafetyLevel::yellow);
    EXPECT_EQ(result.items[0].urls, std::vector<fs::path>{"/Library/x.dmg"});
    // The identifier ends up as an argument of the simctl delete command, so a runtime whose
    // identifier is not a UUID gives no item at all.
    const ScanResult notAUUID = SimulatorSource::runtimeItems(
        {SimRuntime{"not-a-uuid", iOS17, "17.0", 1, true, std::nullopt, std::nullopt}}, std::vector<SimDevice>{});
    EXPECT_TRUE(notAUUID.items.empty());
}

TEST(SimulatorSource, FailedDeviceListLocksEveryRuntime)
{
    TempDir home;
    auto shell = simctlShell("", fixture("simctl-runtime-list.json"), 1);
    const ScanResult result = SimulatorSource().scan(contextFor(home.path(), std::make_shared<FakeProcessInspector>(), shell));
    EXPECT_TRUE(result.partial);
    EXPECT_EQ(result.errors, std::vector<QString>{"Xcode could not list the simulators."});
    ASSERT_EQ(result.items.size(), 3u);
    // All three carry this reason, including the runtime that is otherwise shown for information
    // only: the unread device list takes precedence.
    for (const ScanItem& item : result.items)
        EXPECT_EQ(item.lockReason, "The simulator list could not be read, so this runtime is not offered.");
}

TEST(SimulatorSource, UnreadableReportsGiveBothNotes)
{
    TempDir home;
    // Both commands exit with 0 here, so the notes come from parsing: "{}" lacks the devices key
    // and "[]" is not an object.
    auto shell = simctlShell("{}", "[]");
    const ScanResult result = SimulatorSource().scan(contextFor(home.path(), std::make_shared<FakeProcessInspector>(), shell));
    EXPECT_TRUE(result.items.empty());
    EXPECT_EQ(result.errors, (std::vector<QString>{"Xcode could not list the simulators.",
                                                   "Xcode could not list the simulator runtimes."}));
}

TEST(SimulatorSource, NoDeveloperToolsRunsNothing)
{
    TempDir home;
    auto shell = std::make_shared<FakeShell>();
    shell->on("xcode-select", {"-p"}, FakeShell::result("", "no developer tools", 2));
    const ScanResult result = SimulatorSource().scan(contextFor(home.path(), std::make_shared<FakeProcessInspector>(), shell));
    EXPECT_EQ(result, ScanResult::empty());
    // Only xcode-select was asked. Its failure ends the scan before xcrun is run, and the result
    // is a plain empty one, neither partial nor with an error.
    EXPECT_EQ(shell->callCount(), 1u);

    // Where no simulator tool can exist, nothing is asked at all.
    ScanContext linux = contextFor(home.path(), std::make_shared<FakeProcessInspector>(), shell);
    linux.layout = PlatformLayout::forLinux(home.path(), home.path());
    EXPECT_EQ(SimulatorSource().scan(linux), ScanResult::empty());
    // The count is still 1, so with the Linux layout the scan returned before it reached the
    // shell.
    EXPECT_EQ(shell->callCount(), 1u);
}

TEST(SimulatorSource, IdleNoteThresholdAndFolderDate)
{
    TempDir home;
    const fs::path folder = home.makeDir("dev");
    const auto whatFor = [&](std::optional<QDateTime> lastUse) {
        return SimulatorSource::itemsForDevice(shutDownDevice(deviceB, lastUse), folder, fixtureNow)
            .items.at(0).explanation.what;
    };
    const QString base = "The iPhone 15 simulator (iOS 17.0): its apps, data and settings.";
    EXPECT_EQ(whatFor(fixtureNow.addDays(-45)), base + " Not used for 45 days.");
    EXPECT_EQ(whatFor(fixtureNow.addDays(-30)), base + " Not used for 30 days.");
    // One hour short of 30 days: only full days count, which makes 29, and the note starts at
    // exactly 30.
    EXPECT_EQ(whatFor(fixtureNow.addDays(-30).addSecs(3600)), base);
    // The device folder is still empty at this point, so neither the report nor a file gives a
    // date and no note is added.
    EXPECT_EQ(whatFor(std::nullopt), base);

    // Without dates in the report, the newest file in the device folder is the last use.
    const fs::path file = home.writeFile("dev/data/f", "x");
    // Only the file is set back. The folders dev and dev/data were made just now, and their newer
    // times must not count as a use.
    setModified(file, utc(2024, 1, 2));
    const auto items = SimulatorSource::itemsForDevice(shutDownDevice(deviceB), folder, fixtureNow);
    EXPECT_EQ(items.items.at(0).lastTouched, utc(2024, 1, 2));
    EXPECT_EQ(items.items.at(1).lastTouched, utc(2024, 1, 2));
}

TEST(SimulatorSource, HoldsDeviceFolder)
{
    // The path must be absolute and end exactly one name below CoreSimulator/Devices: Devices
    // itself is too short, and a data folder inside the device is too deep.
    EXPECT_TRUE(SimulatorSource::holdsDeviceFolder({"/Users/a/Library/Developer/CoreSimulator/Devices/UDID"}));
    EXPECT_FALSE(SimulatorSource::holdsDeviceFolder({"/Users/a/Library/Developer/CoreSimulator/Devices/UDID/data"}));
    EXPECT_FALSE(SimulatorSource::holdsDeviceFolder({"/Library/Developer/CoreSimulator/Devices"}));
    EXPECT_FALSE(SimulatorSource::holdsDeviceFolder({"Library/Developer/CoreSimulator/Devices/U"}));
    // One matching path among several is enough, and what comes before Library does not matter.
    EXPECT_TRUE(SimulatorSource::holdsDeviceFolder({"/tmp/x", "/other/Library/Developer/CoreSimulator/Devices/U"}));
    EXPECT_FALSE(SimulatorSource::holdsDeviceFolder({}));
}
