/*
 * Runs Snapshots through its parsing, listing, removal and failure text with no real tmutil or
 * administrator behind it: FakeShell returns prepared outcomes and RecordingAdmin notes the
 * commands it is given. Names read from a fixture become snapshots whose local date is turned into
 * UTC by the time zone passed in. Failures come back as a SnapshotFailure that keeps the kind of
 * error, whether from the tool, the shell or the administrator.
 */
#include "system/Snapshots.h"

#include "FakeShell.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace sorvaline;
using test::FakeShell;

namespace {

// Throws on a fixture that cannot be opened, which gtest reports as a failed test, so an absent
// file is not mistaken for empty output.
QString fixture(const char* name)
{
    QFile file(QStringLiteral(SORVALINE_FIXTURES_DIR "/system/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("missing fixture ") + name);
    return QString::fromUtf8(file.readAll());
}

const QString tmutil = QStringLiteral("/usr/bin/tmutil");
// Names carry local time, so 10:15 in this zone is expected as 08:15 UTC.
const QTimeZone utcPlusTwo(2 * 3600);

// An administrator runner that records its calls and answers as told.
struct RecordingAdmin : AdminRunning {
    // mutable because run overrides a const method and still has to note the call.
    mutable std::vector<QStringList> calls;
    // By default a finished command with exit status 0 and no output.
    std::expected<ShellResult, AdminError> answer = ShellResult{0, {}, {}};

    std::expected<ShellResult, AdminError> run(const QString& program, const QStringList& arguments) const override
    {
        calls.push_back(QStringList{program} + arguments);
        return answer;
    }
};

QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

} // namespace

TEST(Snapshots, ParseKeepsOnlyWellFormedSnapshotLinesInOrder)
{
    const auto snapshots = Snapshots::parse(fixture("tmutil-listlocalsnapshots.txt"), utcPlusTwo);
    const std::vector<LocalSnapshot> expected = {
        {QStringLiteral("com.apple.TimeMachine.2024-05-01-101500.local"), utc(2024, 5, 1, 8, 15, 0)},
        {QStringLiteral("com.apple.TimeMachine.2024-05-02-093000.local"), utc(2024, 5, 2, 7, 30, 0)},
        // Month 13 has the right shape but names no moment.
        {QStringLiteral("com.apple.TimeMachine.2024-13-02-093000.local"), std::nullopt},
    };
    EXPECT_EQ(snapshots, expected);
    EXPECT_TRUE(Snapshots::parse({}, utcPlusTwo).empty());
}

TEST(Snapshots, ADateWhoseInstantFallsOutsideTheWritableYearsNamesNoMoment)
{
    // Five hours behind UTC, 23:30 on the last day of 9999 falls at 04:30 in the year 10000, while
    // 18:59:59 becomes 23:59:59 and just fits.
    const QTimeZone utcMinusFive(-5 * 3600);
    const auto snapshots = Snapshots::parse(QStringLiteral("com.apple.TimeMachine.9999-12-31-233000.local\n"
                                                           "com.apple.TimeMachine.9999-12-31-185959.local\n"),
                                            utcMinusFive);
    const std::vector<LocalSnapshot> expected = {
        {QStringLiteral("com.apple.TimeMachine.9999-12-31-233000.local"), std::nullopt},
        {QStringLiteral("com.apple.TimeMachine.9999-12-31-185959.local"), utc(9999, 12, 31, 23, 59, 59)},
    };
    EXPECT_EQ(snapshots, expected);
}

TEST(Snapshots, DateTextNeedsPrefixSuffixAndTheExactLayout)
{
    struct Case {
        QString name;
        std::optional<QString> date;
    };
    // Only the shape counts at this stage: 2024-99-99-999999 passes dateText, and it is parse that
    // leaves a name without a date when it is no real moment.
    const Case cases[] = {
        {QStringLiteral("com.apple.TimeMachine.2024-05-01-101500.local"), QStringLiteral("2024-05-01-101500")},
        {QStringLiteral("com.apple.TimeMachine.2024-99-99-999999.local"), QStringLiteral("2024-99-99-999999")},
        {QStringLiteral("com.apple.TimeMachine.local"), std::nullopt},
        {QStringLiteral("com.apple.TimeMachine.2024050110150000.local"), std::nullopt},
        {QStringLiteral("com.apple.TimeMachine.2024-05-01-10150a.local"), std::nullopt},
        {QStringLiteral("com.apple.TimeMachine.2024-05-01-101500.locals"), std::nullopt},
        {QStringLiteral("com.apple.TimeMachine.2024-05-01-1015\u00E9.local"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Snapshots::dateText(c.name), c.date) << c.name.toStdString();
}

TEST(Snapshots, ListRunsTmutilAndReportsItsFailures)
{
    const auto mac = PlatformLayout::forMacOS("/Users/a");
    const QStringList arguments{QStringLiteral("listlocalsnapshots"), QStringLiteral("/")};

    FakeShell ok;
    ok.on(tmutil, arguments, FakeShell::result(fixture("tmutil-listlocalsnapshots.txt")));
    const auto listed = Snapshots::list(ok, utcPlusTwo, mac);
    ASSERT_TRUE(listed);
    // Three, with the snapshot whose date names no moment still listed.
    EXPECT_EQ(listed->size(), 3u);

    FakeShell failing;
    failing.on(tmutil, arguments, FakeShell::result({}, QStringLiteral("no such disk"), 2));
    // The tool ran and failed, so its status and error text are kept; when the shell itself fails,
    // below, its error is passed on unchanged.
    EXPECT_EQ(Snapshots::list(failing, utcPlusTwo, mac).error(),
              SnapshotFailure(SnapshotError::listFailed(2, QStringLiteral("no such disk"))));

    FakeShell broken;
    broken.setFallback(std::unexpected(ShellError::timedOut(tmutil)));
    EXPECT_EQ(Snapshots::list(broken, utcPlusTwo, mac).error(), SnapshotFailure(ShellError::timedOut(tmutil)));
}

TEST(Snapshots, WithoutLocalSnapshotsTheListIsEmptyAndComplete)
{
    FakeShell shell;
    const auto listed = Snapshots::list(shell, utcPlusTwo, PlatformLayout::forLinux("/home/a"));
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->empty());
    // The list is settled from the layout without starting a program.
    EXPECT_EQ(shell.callCount(), 0u);
}

TEST(Snapshots, RemoveAsksTheAdministratorOnlyForAValidName)
{
    RecordingAdmin admin;
    const auto removed = Snapshots::remove({QStringLiteral("com.apple.TimeMachine.2024-05-01-101500.local"), {}}, admin);
    ASSERT_TRUE(removed);
    // tmutil is given the bare date and not the full snapshot name.
    EXPECT_EQ(admin.calls, (std::vector<QStringList>{{tmutil, QStringLiteral("deletelocalsnapshots"), QStringLiteral("2024-05-01-101500")}}));

    RecordingAdmin untouched;
    EXPECT_EQ(Snapshots::remove({QStringLiteral("com.apple.TimeMachine.local"), {}}, untouched).error(),
              SnapshotFailure(SnapshotError::invalidName(QStringLiteral("com.apple.TimeMachine.local"))));
    // A name without a date is refused before the administrator is asked.
    EXPECT_TRUE(untouched.calls.empty());

    RecordingAdmin cancelled;
    cancelled.answer = std::unexpected(AdminError::cancelled());
    EXPECT_EQ(Snapshots::remove({QStringLiteral("com.apple.TimeMachine.2024-05-01-101500.local"), {}}, cancelled).error(),
              SnapshotFailure(AdminError::cancelled()));

    RecordingAdmin statusOnly;
    // The call itself succeeds here; the exit status of 5 alone makes it a deleteFailed.
    statusOnly.answer = ShellResult{5, {}, QStringLiteral("busy")};
    EXPECT_EQ(Snapshots::remove({QStringLiteral("com.apple.TimeMachine.2024-05-01-101500.local"), {}}, statusOnly).error(),
              SnapshotFailure(SnapshotError::deleteFailed(5, QStringLiteral("busy"))));
}

TEST(Snapshots, FailureDetailIsShortAndHidesPaths)
{
    const QString long130 = QString(130, u'x');
    struct Case {
        SnapshotFailure failure;
        QString detail;
    };
    // The second case skips blank lines, takes the first line with text, trims it and puts an
    // ellipsis for each path. The third cuts 130 characters to 120, not counting the prefix.
    // Errors other than listFailed get one fixed text, in which the name or message is not
    // repeated.
    const Case cases[] = {
        {SnapshotError::listFailed(1, {}), QStringLiteral("exit 1")},
        {SnapshotError::listFailed(1, QStringLiteral("\n  \n  Failed to open /Volumes/Data/x and ~/y today\nsecond")),
         QStringLiteral("exit 1: Failed to open \u2026 and \u2026 today")},
        {SnapshotError::listFailed(3, long130), QStringLiteral("exit 3: ") + QString(120, u'x')},
        {SnapshotError::deleteFailed(1, QStringLiteral("x")), QStringLiteral("could not start tmutil")},
        {SnapshotError::invalidName(QStringLiteral("x")), QStringLiteral("could not start tmutil")},
        {ShellError::timedOut(tmutil), QStringLiteral("could not start tmutil")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Snapshots::failureDetail(c.failure), c.detail) << c.detail.toStdString();
}
