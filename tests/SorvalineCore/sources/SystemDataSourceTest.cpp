/*
 * Checks the system data items: the local snapshots that tmutil lists, and the show-only summaries
 * of folders such as the Trash and Downloads. A fake shell holds one prepared answer for the exact
 * listing command, and a temporary home holds the folders. SystemDataSource::scan joins snapshots
 * and summaries in one result, while SystemDataSummaries::make is also called alone to look at the
 * summaries. Snapshots can be deleted by a command; summaries are locked. A failure in either part
 * makes the result partial but leaves the other items in place.
 */
#include "EverydayFixtures.h"

#include "sources/SystemDataSource.h"
#include "sources/SystemDataSummaries.h"
#include "texts/PlatformLabels.h"

#include <gtest/gtest.h>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

const QString tmutil = QStringLiteral("/usr/bin/tmutil");
const QStringList listArguments{QStringLiteral("listlocalsnapshots"), QStringLiteral("/")};

// The answer is tied to this program path and these arguments, so the source has to ask in exactly
// this form to receive it.
std::shared_ptr<FakeShell> shellAnswering(ShellOutcome outcome)
{
    auto shell = std::make_shared<FakeShell>();
    shell->on(tmutil, listArguments, std::move(outcome));
    return shell;
}

// The pointers lead into result.items, so the result must outlive them and must not be changed
// while they are in use.
std::vector<const ScanItem*> snapshotItems(const ScanResult& result)
{
    std::vector<const ScanItem*> out;
    for (const auto& item : result.items)
        if (item.id.startsWith(QLatin1String("systemData.snapshot.")))
            out.push_back(&item);
    return out;
}

} // namespace

TEST(SystemDataSource, RecordedSnapshotListingBecomesDeletableItems)
{
    TempDir home;
    home.makeDir("Library/Messages/Attachments");
    home.makeDir(".Trash");
    // Covers the forms a line can take: a heading, spaces or a tab around the name, an empty line,
    // a month 13, and a time with five digits instead of six. The newer snapshot stands first, so
    // the sorted ids below cannot come from the listing's order.
    const QString listing = QStringLiteral("Snapshots for disk /:\n"
                                           "  com.apple.TimeMachine.2024-05-02-101500.local  \n"
                                           "\tcom.apple.TimeMachine.2024-05-01-093000.local\n"
                                           "\n"
                                           "com.apple.TimeMachine.2024-13-01-000000.local\n"
                                           "com.apple.TimeMachine.2024-05-01-09300.local\n");
    auto shell = shellAnswering(FakeShell::result(listing));
    const SystemDataSource source(QTimeZone("Europe/Berlin"));
    const ScanResult result = source.scan(contextFor(home.path(), std::make_shared<FakeProcessInspector>(), shell));

    // Summaries and snapshots are sorted together by id. The stamp with five digits is dropped,
    // while month 13 has the right number of digits and stays.
    EXPECT_EQ(idsOf(result.items),
              (std::vector<QString>{"systemData.messages", "systemData.snapshot.2024-05-01-093000",
                                    "systemData.snapshot.2024-05-02-101500", "systemData.snapshot.2024-13-01-000000",
                                    "systemData.trash"}));
    const auto snapshots = snapshotItems(result);
    ASSERT_EQ(snapshots.size(), 3u);
    const ScanItem& first = *snapshots[0];
    EXPECT_EQ(first.title, "Local snapshot 2024-05-01 09:30:00");
    // The stamp is read as local time in the zone given to the source. Berlin is two hours ahead
    // of UTC in May, so 09:30 becomes 07:30 UTC, while the title keeps 09:30.
    EXPECT_EQ(first.lastTouched, QDateTime(QDate(2024, 5, 1), QTime(7, 30), Qt::UTC));
    EXPECT_EQ(first.size, 0);
    EXPECT_TRUE(first.urls.empty());
    EXPECT_EQ(first.safety, SafetyLevel::yellow);
    EXPECT_TRUE(first.irreversible);
    // The command takes the bare stamp, without the com.apple.TimeMachine prefix and the .local
    // suffix.
    EXPECT_EQ(first.action, ActionKind::command({"tmutil", "deletelocalsnapshots", "2024-05-01-093000"}));
    EXPECT_TRUE(first.isLocalSnapshot());
    // A well-formed stamp that names no real moment is still offered, without a date.
    EXPECT_EQ(snapshots[2]->lastTouched, std::nullopt);
    // Lines that are not snapshots are skipped quietly and do not count as a failure.
    EXPECT_FALSE(result.partial);
    EXPECT_TRUE(result.errors.empty());
}

TEST(SystemDataSource, FailedListingKeepsTheSummariesAndSaysWhy)
{
    struct Case {
        const char* name;
        ShellOutcome outcome;
        const char* note;
    };
    // The note is built from what is known. With no output only the exit code is given. With
    // output, the first line that is not empty is trimmed and its path replaced by an ellipsis,
    // and the second line is left out. A tool that never started has no exit code, so the note
    // says that instead.
    const std::vector<Case> cases = {
        {"exit without output", FakeShell::result({}, {}, 1), "Local snapshots could not be listed. (exit 1)"},
        {"exit with a path", FakeShell::result({}, "\n  No such disk /Volumes/Backup here\nsecond line", 2),
         "Local snapshots could not be listed. (exit 2: No such disk … here)"},
        {"could not start", std::unexpected(ShellError::launchFailed("tmutil: missing")),
         "Local snapshots could not be listed. (could not start tmutil)"},
    };
    for (const Case& c : cases) {
        TempDir home;
        home.makeDir(".Trash");
        const ScanResult result =
            SystemDataSource().scan(contextFor(home.path(), std::make_shared<FakeProcessInspector>(),
                                               shellAnswering(c.outcome)));
        // The Trash summary does not depend on tmutil and survives the failed listing.
        EXPECT_EQ(idsOf(result.items), (std::vector<QString>{"systemData.trash"})) << c.name;
        EXPECT_TRUE(result.partial) << c.name;
        EXPECT_EQ(result.errors, (std::vector<QString>{c.note})) << c.name;
    }
}

TEST(SystemDataSource, LinuxHasNoSnapshotsAndAsksNoTool)
{
    TempDir home;
    auto shell = std::make_shared<FakeShell>();
    ScanContext context = contextFor(home.path(), std::make_shared<FakeProcessInspector>(), shell);
    // The home folder is empty, so any item would have to come from a snapshot. The call count
    // shows that the shell was never asked, not merely that its answer was ignored.
    context.layout = PlatformLayout::forLinux(home.path());
    const ScanResult result = SystemDataSource().scan(context);
    EXPECT_TRUE(result.items.empty());
    EXPECT_FALSE(result.partial);
    EXPECT_EQ(shell->callCount(), 0u);
}

TEST(SystemDataSummaries, ShowOnlyItemsForPresentFoldersAndInstallersInDownloads)
{
    TempDir home;
    home.makeDir(".Trash");
    home.writeFile("Library/Application Support/App/data", "x");
    // The extension is matched without regard to case, and a package that is a folder counts as
    // one installer. The text file, the hidden archive and the link are left out, the link even
    // though its name and its target both look like installers.
    home.writeFile("Downloads/Setup.DMG", "x");
    home.writeFile("Downloads/tool.pkg", "x");
    home.writeFile("Downloads/Bundle.pkg/Contents/payload", "x");
    home.writeFile("Downloads/notes.txt", "x");
    home.writeFile("Downloads/.hidden.zip", "x");
    fs::create_symlink(home / "Downloads/Setup.DMG", home / "Downloads/link.zip");

    const ScanResult result = SystemDataSummaries::make(contextFor(home.path()));
    // Alone, the summaries keep their own order, with the Trash before Downloads; the source's
    // scan sorts by id. Messages has no folder here and so no item, while the empty Trash is shown
    // with size 0.
    EXPECT_EQ(idsOf(result.items),
              (std::vector<QString>{"systemData.appSupport", "systemData.trash", "systemData.downloads"}));
    const ScanItem* trash = findItem(result.items, "systemData.trash");
    EXPECT_EQ(trash->size, 0);
    EXPECT_EQ(trash->title, "Trash");
    const ScanItem* downloads = findItem(result.items, "systemData.downloads");
    // Capitals sort before small letters, so Setup.DMG comes ahead of tool.pkg.
    EXPECT_EQ(downloads->urls, (std::vector<fs::path>{home / "Downloads/Bundle.pkg", home / "Downloads/Setup.DMG",
                                                      home / "Downloads/tool.pkg"}));
    for (const ScanItem& item : result.items) {
        EXPECT_EQ(item.safety, SafetyLevel::locked);
        EXPECT_EQ(item.action, ActionKind::showOnly());
        EXPECT_FALSE(item.irreversible);
        EXPECT_EQ(item.explanation.ifRemoved, "Sorvaline only shows this size. It does not remove anything here.");
        EXPECT_EQ(item.lockReason, "Shown for information. Sorvaline does not remove it.");
    }
}

TEST(SystemDataSummaries, UnreadableFoldersAreShownWithTheirNotes)
{
    TempDir home;
    home.makeDir("Library/Application Support/Locked");
    home.makeDir("Library/Messages/Attachments/Broken");
    home.makeDir("Downloads");
    FaultPlan plan;
    plan.refuse(home / "Library/Application Support/Locked", EACCES);
    plan.refuse(home / "Library/Messages/Attachments/Broken", EIO);
    plan.refuse(home / "Downloads", EACCES);
    // The faults last as long as this object, so it must be kept in a variable until the summaries
    // are made.
    const auto scope = plan.install();

    const ScanResult result = SystemDataSummaries::make(contextFor(home.path()));
    const QString sizeNote = PlatformLabels::keyHere(
        QStringLiteral("Some files here could not be read, so the size is partial. Grant Full Disk Access to include all of it."));
    EXPECT_EQ(findItem(result.items, "systemData.appSupport")->lockReason, sizeNote);
    // This folder fails with EIO, not for lack of permission, so the advice about Full Disk Access
    // is not given and the usual text stays.
    EXPECT_EQ(findItem(result.items, "systemData.messages")->lockReason,
              "Shown for information. Sorvaline does not remove it.");
    const ScanItem* downloads = findItem(result.items, "systemData.downloads");
    ASSERT_TRUE(downloads);
    EXPECT_EQ(downloads->size, 0);
    // When Downloads cannot be listed no installers are known, so the item points to the folder
    // itself and has size 0 instead of disappearing.
    EXPECT_EQ(downloads->urls, (std::vector<fs::path>{home / "Downloads"}));
    EXPECT_EQ(downloads->lockReason, sizeNote);
    EXPECT_TRUE(result.partial);
    // Three folders fail, but the message appears only once.
    EXPECT_EQ(result.errors, (std::vector<QString>{"Some folders could not be read."}));
}
