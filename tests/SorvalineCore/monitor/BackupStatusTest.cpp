/*
 * Covers how the output of tmutil is turned into a backup status. BackupStatus::read asks first
 * for the destination and, only if one is configured, for the latest backup; BackupHealth holds
 * the two parsers, which are tested here on plain results. Unclear output must end as "not known"
 * and not as "no backup", because the latter would raise a warning. FakeShell supplies the answers
 * and records the calls, so the tests can also check which queries were made.
 */
#include "monitor/BackupStatus.h"

#include "FakeShell.h"

#include <QFile>
#include <gtest/gtest.h>

namespace sorvaline {
namespace {

using test::FakeShell;

const QString tmutil = QStringLiteral("/usr/bin/tmutil");
const QStringList destinationInfo{QStringLiteral("destinationinfo")};
const QStringList latestBackup{QStringLiteral("latestbackup")};

// A file that can't be opened gives an empty string. The parsers find nothing in it, so the tests
// that expect a value from a recording fail.
QString fixture(const char* name)
{
    QFile file(QStringLiteral(SORVALINE_FIXTURES_DIR "/monitor/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Takes local time in the given zone and returns the same instant in UTC.
QDateTime at(int y, int mo, int d, int h, int mi, int s, const QTimeZone& zone)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), zone).toUTC();
}

// The expected value has three states: true for configured, false for none, and empty when the
// output doesn't settle it.
struct DestinationCase {
    const char* name;
    ShellResult result;
    std::optional<bool> expected;
};

TEST(BackupHealth, judgesTheDestinationQuery)
{
    // A nonzero exit status voids the output, whatever it says. Otherwise the marker on standard
    // error means none, and a "Name" or "ID" line with a value that isn't blank means configured.
    // The split is at the first colon that has a key before it: "ID : a:b:c" keeps its later
    // colons in the value, and ":Name : x" doesn't yield the key "Name".
    const DestinationCase cases[] = {
        {"recorded output", FakeShell::result(fixture("tmutil-destinationinfo.txt")), true},
        {"failed exit status wins over the marker", FakeShell::result("No destinations configured\n", {}, 1),
         std::nullopt},
        {"marker on standard error only", FakeShell::result({}, "tmutil: No destinations configured\n"), false},
        {"padded key", FakeShell::result("Name     : Backup Disk\n"), true},
        {"key with nothing after the colon", FakeShell::result("Name:\nKind : Local\n"), std::nullopt},
        {"key with blanks only after the colon", FakeShell::result("Name :  \t\n"), std::nullopt},
        {"only another key", FakeShell::result("Kind : Local\n"), std::nullopt},
        {"id whose value holds colons", FakeShell::result("ID : a:b:c\n"), true},
        {"leading colon is not the split", FakeShell::result(":Name : x\n"), std::nullopt},
        {"key is case-sensitive", FakeShell::result("name : x\n"), std::nullopt},
        {"empty output", FakeShell::result({}), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BackupHealth::destinationConfigured(c.result), c.expected) << c.name;
}

TEST(BackupHealth, readsTheLatestBackupDate)
{
    // Berlin is two hours ahead of UTC in May, so a stamp of 10:10:10 must come out as 08:10:10
    // UTC.
    const QTimeZone zone("Europe/Berlin");
    EXPECT_EQ(BackupHealth::latestBackupDate(fixture("tmutil-latestbackup.txt"), zone),
              at(2024, 5, 1, 10, 10, 10, zone));
    // Text before the stamp is allowed, and so is a last line without a newline.
    EXPECT_EQ(BackupHealth::latestBackupDate("/Volumes/X/com.apple.TimeMachine.2024-05-01-101010.backup", zone),
              at(2024, 5, 1, 10, 10, 10, zone));

    // Wrong suffix, a time without seconds, a month 13, then a good line followed by garbage: the
    // last line decides, with no falling back to an earlier one. The rest have no file name to
    // read.
    const char* noDate[] = {
        "/Volumes/X/2024-05-01-101010.inprogress\n",
        "/Volumes/X/2024-05-01-1010.backup\n",
        "/Volumes/X/2024-13-01-101010.backup\n",
        "/Volumes/X/2024-05-01-101010.backup\n/Volumes/X/garbage\n",
        "",
        "  \n\t\n",
        "///\n",
    };
    for (const char* output : noDate)
        EXPECT_EQ(BackupHealth::latestBackupDate(QString::fromUtf8(output), zone), std::nullopt) << output;
}

TEST(BackupHealth, theSameStampInTwoZonesDiffersByTheirOffset)
{
    const QString output = QStringLiteral("/Volumes/X/2024-01-15-120000.backup");
    const auto utc = BackupHealth::latestBackupDate(output, QTimeZone::utc());
    const auto tokyo = BackupHealth::latestBackupDate(output, QTimeZone("Asia/Tokyo"));
    ASSERT_TRUE(utc && tokyo);
    // Noon in Tokyo is 03:00 UTC, nine hours before noon in UTC, so the distance is positive.
    EXPECT_EQ(tokyo->secsTo(*utc), 9 * 3600);
}

TEST(BackupStatus, readsDestinationThenLatestBackup)
{
    const QTimeZone zone = QTimeZone::utc();
    {
        FakeShell shell;
        shell.on(tmutil, destinationInfo, FakeShell::result(fixture("tmutil-destinationinfo.txt")));
        shell.on(tmutil, latestBackup, FakeShell::result(fixture("tmutil-latestbackup.txt")));
        const BackupStatus status = BackupStatus::read(shell, zone);
        EXPECT_EQ(status, (BackupStatus{true, at(2024, 5, 1, 10, 10, 10, zone), true}));
        // Both queries ran; the size must hold before the first call is looked at.
        ASSERT_EQ(shell.callCount(), 2u);
        EXPECT_EQ(shell.calls()[0].workingDirectory, std::nullopt);
    }
    {
        FakeShell shell; // the program cannot start
        EXPECT_EQ(BackupStatus::read(shell, zone), BackupStatus::notChecked());
    }
    {
        FakeShell shell;
        shell.on(tmutil, destinationInfo, FakeShell::result({}, "No destinations configured"));
        EXPECT_EQ(BackupStatus::read(shell, zone), (BackupStatus{false, std::nullopt, true}));
        // With no destination there is nothing to ask about, so the second query isn't made.
        EXPECT_EQ(shell.callCount(), 1u);
    }
    {
        FakeShell shell;
        // The program ran, but its output names no destination, so the result is the same as when
        // it couldn't start.
        shell.on(tmutil, destinationInfo, FakeShell::result("Kind : Local\n"));
        EXPECT_EQ(BackupStatus::read(shell, zone), BackupStatus::notChecked());
    }
    {
        FakeShell shell; // the second query fails: what the first established stays
        shell.on(tmutil, destinationInfo, FakeShell::result("Name : Disk\n"));
        // The path is well formed and would give a date; the exit status of 1 is what rules it
        // out.
        shell.on(tmutil, latestBackup, FakeShell::result("/Volumes/X/2024-05-01-101010.backup", {}, 1));
        EXPECT_EQ(BackupStatus::read(shell, zone), (BackupStatus{true, std::nullopt, true}));
    }
    {
        FakeShell shell;
        shell.on(tmutil, destinationInfo, FakeShell::result("Name : Disk\n"));
        // Here the query succeeds but shows a backup still in progress, which has no finished
        // date.
        shell.on(tmutil, latestBackup, FakeShell::result("/Volumes/X/2024-05-01-101010.inprogress\n"));
        EXPECT_EQ(BackupStatus::read(shell, zone), (BackupStatus{true, std::nullopt, true}));
    }
}

TEST(BackupStatus, onLinuxTheLiveReaderAnswersNotCheckedWithoutRunningAnything)
{
    FakeShell shell;
    // An answer is ready, so an unchecked status can't come from a failed call; the call count
    // proves that the shell wasn't used.
    shell.on(tmutil, destinationInfo, FakeShell::result("Name : Disk\n"));
    const auto status = BackupStatus::readLive(PlatformLayout::forLinux("/home/u"), shell, QTimeZone::utc());
    EXPECT_EQ(status, BackupStatus::notChecked());
    EXPECT_EQ(shell.callCount(), 0u);

    // The same shell under the macOS layout does get asked. The latest-backup query has no answer
    // prepared, so just the two facts from the first query are checked.
    const auto mac = BackupStatus::readLive(PlatformLayout::forMacOS("/Users/u"), shell, QTimeZone::utc());
    EXPECT_TRUE(mac.checked);
    EXPECT_TRUE(mac.configured);
}

} // namespace
} // namespace sorvaline
