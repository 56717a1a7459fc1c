/*
 * Checks how paths are measured, how rule entries become scan items with a lock reason, and how
 * separate results are merged. The files are real and live in temporary folders, while the date is
 * the fixed now, the processes come from a fake inspector and the read failures come from
 * MeasureFaults. A test that needs failures builds its tree and sets its file dates first, then
 * holds a MeasureFaults::Scope while it measures. Expected sizes are read back from the disk,
 * because the space a file takes depends on the file system.
 */
#include "sources/SourceHelpers.h"
#include "system/MeasureFaults.h"
#include "texts/Copy.h"
#include "texts/CopyActions.h"
#include "texts/CopyAgentSources.h"

#include "FakeProcessInspector.h"
#include "FakeShell.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <stop_token>

namespace sorvaline {
namespace {

namespace fs = std::filesystem;

// A fixed moment in UTC, so that an age such as 23 hours is exact and does not depend on when the
// tests run.
const QDateTime now = QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC);
// Long enough to take up real blocks, so that a file left out of a sum shows as a difference in
// bytes.
const std::string content(10000, 'x');

// Gives the space taken on disk, not the length: st_blocks counts units of 512 bytes. With
// 4096-byte blocks, 10000 bytes would fill three of them, so 24 units or 12288 bytes. lstat does
// not follow a link, so a link would give its own size.
std::int64_t allocated(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return std::int64_t(st.st_blocks) * 512;
}

// Sets access and modification time alike, to whole seconds. The ASSERT only leaves this helper;
// the calling test runs on with the failure recorded.
void setModified(const fs::path& path, const QDateTime& date)
{
    const timespec t{date.toSecsSinceEpoch(), 0};
    const timespec times[2] = {t, t};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Folders given here fail to open with the errno; files fail to read their status.
MeasureFaults refusing(std::map<fs::path, int> folders, std::map<fs::path, int> files = {})
{
    // Both maps are captured by value because the lambdas outlive the parameters. Returning 0
    // means no fault, so a path that is not in the map is read as usual.
    return MeasureFaults{
        .openDirectory = [folders](const fs::path& p) { return folders.contains(p) ? folders.at(p) : 0; },
        .statEntry = [files](const fs::path& p, struct stat&) { return files.contains(p) ? files.at(p) : 0; },
    };
}

TEST(MeasureItem, MissingPathsCountNothing)
{
    test::TempDir dir;
    // Neither an empty list nor a missing path is a failure: the stats stay at their defaults,
    // with no bytes and no date.
    EXPECT_EQ(measureItem({}), DirectoryStats{});
    EXPECT_EQ(measureItem({dir / "gone", dir / "also gone"}), DirectoryStats{});
}

TEST(MeasureItem, SumsPathsAndKeepsPermissionOnlyWhenEveryFailureWasPermission)
{
    test::TempDir dir;
    const fs::path readable = dir.writeFile("readable/a", content).parent_path();
    const fs::path refused = dir.writeFile("refused/b", content).parent_path();
    dir.writeFile("refused/inner/c", content);
    const fs::path broken = dir.writeFile("broken/d", content).parent_path();
    dir.writeFile("broken/inner/e", content);
    // Each file gets its own date, so the combined date shows which file it came from.
    setModified(readable / "a", now.addDays(-3));
    setModified(refused / "b", now.addDays(-1));
    setModified(broken / "d", now.addDays(-5));

    // One folder fails for lack of permission, the other with an I/O error. The scope covers both
    // measurements below.
    const MeasureFaults::Scope faults(refusing({{refused / "inner", EACCES}, {broken / "inner", EIO}}));
    const DirectoryStats two = measureItem({readable, refused});
    // The date is the newest of the two files, one day ago rather than three. The sum holds only
    // the bytes of a and b: folders add nothing, and c sits behind the refused folder.
    EXPECT_EQ(two, (DirectoryStats{allocated(readable / "a") + allocated(refused / "b"), now.addDays(-1), true, true}));

    // The EIO below broken is not a permission failure, so it clears permissionDenied for the
    // whole sum, although inner in refused still fails with EACCES. The bytes of d are counted all
    // the same.
    const DirectoryStats three = measureItem({readable, refused, broken});
    EXPECT_EQ(three.allocatedBytes, two.allocatedBytes + allocated(broken / "d"));
    EXPECT_TRUE(three.partial);
    EXPECT_FALSE(three.permissionDenied);
}

TEST(MeasureItem, AnUnreadableFileCountsNothingAndIsPartial)
{
    test::TempDir dir;
    const fs::path file = dir.writeFile("file", content);
    const MeasureFaults::Scope faults(refusing({}, {{file, EACCES}}));
    // Without a status there is neither a size nor a date, so the date stays unset instead of
    // falling back to some default time.
    EXPECT_EQ(measureItem({file}), (DirectoryStats{0, std::nullopt, true, true}));
}

// ---- makeRuleItems ------------------------------------------------------------------------------

const AgentApp app{"Foo", {"/Foo.app/Contents/MacOS/"}, {}};
// Its path contains the fragment that app lists, which is what ties this process to Foo.
const ProcessEntry fooProcess{42, "/Applications/Foo.app/Contents/MacOS/Foo"};

// Holds what one makeRuleItems call needs. The member order matters: activity is initialised from
// processes, so processes must be declared before it. The context gets the same inspector, so its
// counters cover questions asked through either. A new fixture starts with an empty home and
// counters at zero.
struct RuleFixture {
    test::TempDir home;
    std::shared_ptr<test::FakeProcessInspector> processes = std::make_shared<test::FakeProcessInspector>();
    AppActivity activity{app, processes};

    ScanContext context() const
    {
        return ScanContext::make(home.path(), std::make_shared<test::FakeShell>(), processes, now, true,
                                 ScanOptions::standard(), RegenerableRoots{home.path(), std::nullopt, std::nullopt},
                                 PlatformLayout::forMacOS(home.path()));
    }

    ScanResult run(const std::vector<RuleEntry>& entries) { return makeRuleItems(entries, SourceID::cursor, activity, context()); }
};

// Builds a rule row whose title is the id in capitals, so a test can tell the two apart in the
// item. The last two flags ask for the lock on recent changes and the lock on files held open by
// the app; lockWhenRunning names the apps whose running locks the item.
RuleEntry entry(const char* id, const char* path, SafetyLevel safety = SafetyLevel::green, QStringList lockWhenRunning = {},
                bool recent = false, bool open = false)
{
    return RuleEntry{QString::fromLatin1(id).toUpper(),
                     Rule{id, path, safety, ActionKind::quarantine(), false, Explanation{"w", "r", "h"}, std::move(lockWhenRunning)},
                     recent, open};
}

TEST(MakeRuleItems, MissingPathsGiveTheEmptyResultWithoutAskingAboutProcesses)
{
    RuleFixture f;
    // The row asks for all the process and recency checks at once, yet a path that does not exist
    // ends the work before any of them.
    EXPECT_EQ(f.run({entry("cursor.a", "nothing/here", SafetyLevel::green, {"Foo"}, true, true)}), ScanResult::empty());
    EXPECT_EQ(f.processes->count(test::FakeProcessInspector::Question::processPaths), 0);
}

TEST(MakeRuleItems, BuildsOneItemPerPathFromTheRule)
{
    RuleFixture f;
    const fs::path one = f.home.writeFile("caches/one/blob", content).parent_path();
    const fs::path two = f.home.writeFile("caches/two/blob", content).parent_path();
    setModified(one / "blob", now.addDays(-10));
    setModified(two / "blob", now.addDays(-20));
    const RuleEntry row = entry("cursor.caches", "caches/*");

    const ScanResult result = f.run({row});
    // Must be an ASSERT, since the lines below index into the items.
    ASSERT_EQ(result.items.size(), 2u);
    EXPECT_FALSE(result.partial);
    EXPECT_TRUE(result.errors.empty());
    // The star matches both folders, and the items come in path order: one, then two. They share
    // the rule's id and differ in urls, size and date.
    const ScanItem& item = result.items[0];
    EXPECT_EQ(item.id, "cursor.caches");
    EXPECT_EQ(item.source, SourceID::cursor);
    EXPECT_EQ(item.title, "CURSOR.CACHES");
    EXPECT_EQ(item.urls, std::vector<fs::path>{one});
    EXPECT_EQ(item.size, allocated(one / "blob"));
    EXPECT_EQ(item.lastTouched, now.addDays(-10));
    EXPECT_EQ(item.safety, SafetyLevel::green);
    EXPECT_EQ(item.action, row.rule.action);
    EXPECT_EQ(item.explanation, row.rule.explanation);
    EXPECT_FALSE(item.lockReason || item.alternativeGroup || item.origin);
    EXPECT_EQ(result.items[1].urls, std::vector<fs::path>{two});
    // No rule needed the process table.
    EXPECT_EQ(f.processes->count(test::FakeProcessInspector::Question::processPaths), 0);
    EXPECT_EQ(f.processes->count(test::FakeProcessInspector::Question::processes), 0);
}

TEST(MakeRuleItems, AStopWhileMeasuringEndsWithAPartialResultAndNoMoreReads)
{
    RuleFixture f;
    for (const char* folder : {"caches/one", "caches/two"})
        for (const char* name : {"a", "b", "c"})
            f.home.writeFile(fs::path(folder) / name, content);
    std::stop_source stop;
    ScanContext context = f.context();
    // The token has to be placed in the context by hand, which is why this test calls
    // makeRuleItems itself: run() would build a fresh context without it.
    context.stopToken = stop.get_token();
    int reads = 0;
    // The first status read asks for the stop and then succeeds, so the stop arrives in the middle
    // of measuring. Of the six files only that one is read.
    const MeasureFaults::Scope faults({.openDirectory = {}, .statEntry = [&](const fs::path&, struct stat&) {
                                           ++reads;
                                           stop.request_stop();
                                           return 0;
                                       }});
    const ScanResult result = makeRuleItems({entry("cursor.caches", "caches/*")}, SourceID::cursor, f.activity, context);
    EXPECT_TRUE(result.partial);
    // The folder being measured is dropped too, so no item appears with a size that is too small.
    EXPECT_TRUE(result.items.empty());
    EXPECT_EQ(reads, 1);
}

TEST(MakeRuleItems, LockTextsInOrderOfPrecedence)
{
    // holdsItOpen and openUnknown both have Foo running; they differ in whether its open files can
    // be listed.
    enum class Processes { none, running, unknown, holdsItOpen, openUnknown };
    // Each row gives the rule, the process state, the age of item/data, whether item/inner is
    // refused, and the expected lock text, where nullopt means no lock. The recent lock needs an
    // age below 86400 seconds: 23 hours is 82800 and locks, exactly 86400 does not. Where two
    // reasons apply, the row shows which text wins, as with an age of 3600 seconds and a refused
    // folder.
    const struct {
        const char* name;
        RuleEntry row;
        Processes processes;
        qint64 ageSeconds;
        bool refuseInside;
        std::optional<QString> lock;
    } cases[] = {
        {"lockedRuleEvenWhileRunning", entry("c.x", "item", SafetyLevel::locked, {"Foo"}), Processes::running, 99 * 86400,
         false, Copy::shownForInformation()},
        {"running", entry("c.x", "item", SafetyLevel::green, {"Foo"}), Processes::running, 99 * 86400, false,
         Copy::appRunningLock("Foo")},
        {"runningUnknown", entry("c.x", "item", SafetyLevel::green, {"Foo"}), Processes::unknown, 99 * 86400, false,
         Copy::appRunningUnknownLock("Foo")},
        {"notRunning", entry("c.x", "item", SafetyLevel::yellow, {"Foo"}), Processes::none, 99 * 86400, false,
         std::nullopt},
        {"heldOpen", entry("c.x", "item", SafetyLevel::green, {}, false, true), Processes::holdsItOpen, 99 * 86400,
         false, Copy::appRunningLock("Foo")},
        {"openUnknown", entry("c.x", "item", SafetyLevel::green, {}, false, true), Processes::openUnknown, 99 * 86400,
         false, Copy::appRunningUnknownLock("Foo")},
        {"runningButNotHoldingIt", entry("c.x", "item", SafetyLevel::green, {}, false, true), Processes::running,
         99 * 86400, false, std::nullopt},
        {"changed23HoursAgo", entry("c.x", "item", SafetyLevel::green, {}, true), Processes::none, 23 * 3600, false,
         Copy::usedLast24Hours()},
        {"changedExactly24HoursAgo", entry("c.x", "item", SafetyLevel::green, {}, true), Processes::none, 86400, false,
         std::nullopt},
        {"recentWinsOverPartial", entry("c.x", "item", SafetyLevel::green, {}, true), Processes::none, 3600, true,
         Copy::usedLast24Hours()},
        {"partial", entry("c.x", "item"), Processes::none, 99 * 86400, true, Copy::filesCouldNotRead()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RuleFixture f;
        const fs::path item = f.home.writeFile("item/data", content).parent_path();
        f.home.writeFile("item/inner/more", content);
        setModified(item / "data", now.addSecs(-c.ageSeconds));
        // Far older than any age in the table, so item/data alone decides the newest date.
        setModified(item / "inner" / "more", now.addDays(-200));
        switch (c.processes) {
        case Processes::none: break;
        case Processes::running: f.processes->setProcessTable({fooProcess}); break;
        case Processes::unknown: f.processes->setProcessTableUnknown(); break;
        case Processes::holdsItOpen:
            f.processes->setProcessTable({fooProcess});
            // The open path is a file inside the item, not the item itself, so the match has to
            // look below the item's folder.
            f.processes->setOpenPaths(42, ProcessQuery<std::vector<fs::path>>::known({item / "data"}));
            break;
        case Processes::openUnknown:
            f.processes->setProcessTable({fooProcess});
            f.processes->setOpenPaths(42, ProcessQuery<std::vector<fs::path>>::unknown());
            break;
        }
        const MeasureFaults::Scope faults(refusing(c.refuseInside ? std::map<fs::path, int>{{item / "inner", EACCES}}
                                                                  : std::map<fs::path, int>{}));
        const ScanResult result = f.run({c.row});
        ASSERT_EQ(result.items.size(), 1u);
        EXPECT_EQ(result.items[0].lockReason, c.lock);
        // Any lock reason replaces the rule's level with locked. Without one the level is kept, as
        // with yellow in the notRunning row.
        EXPECT_EQ(result.items[0].safety, c.lock ? SafetyLevel::locked : c.row.rule.safety);
        // A refused folder marks the result as partial even when the lock text names another
        // reason.
        EXPECT_EQ(result.partial, c.refuseInside);
    }
}

// ---- childNames, merged, idleDaysNote -----------------------------------------------------------

TEST(ChildNames, MissingIsEmptyAndReadableButAFileOrRefusedFolderIsUnreadable)
{
    test::TempDir dir;
    dir.writeFile("folder/.hidden");
    dir.writeFile("folder/shown");
    const fs::path file = dir.writeFile("file");
    dir.makeDir("refused");

    EXPECT_EQ(childNames(dir / "missing"), (ChildNames{{}, false}));
    EXPECT_EQ(childNames(file), (ChildNames{{}, true}));
    ChildNames listed = childNames(dir / "folder");
    // A folder is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(listed.names.begin(), listed.names.end());
    EXPECT_EQ(listed, (ChildNames{{".hidden", "shown"}, false}));
    const MeasureFaults::Scope faults(refusing({{dir / "refused", EACCES}}));
    // The folder exists and is empty, so only the injected EACCES can make it unreadable,
    // whichever user runs the test.
    EXPECT_EQ(childNames(dir / "refused"), (ChildNames{{}, true}));
}

TEST(ScanResultMerged, SortsItemsByIdStablyAndKeepsErrorOrder)
{
    const auto withItems = [](std::initializer_list<std::pair<const char*, const char*>> items, bool partial,
                              std::vector<QString> errors) {
        ScanResult r;
        for (const auto& [id, title] : items) {
            ScanItem i;
            i.id = id;
            i.title = title;
            r.items.push_back(i);
        }
        r.partial = partial;
        r.errors = std::move(errors);
        return r;
    };
    // The id a occurs in both results: a2 stays ahead of a4 because its result is passed first.
    // One partial result makes the whole partial, and the repeated error "first" is kept twice.
    const ScanResult merged = ScanResult::merged({withItems({{"b", "1"}, {"a", "2"}}, false, {"first"}),
                                                  withItems({{"c", "3"}, {"a", "4"}}, true, {"second", "first"})});
    std::vector<QString> order;
    for (const ScanItem& i : merged.items)
        order.push_back(i.id + i.title);
    EXPECT_EQ(order, (std::vector<QString>{"a2", "a4", "b1", "c3"}));
    EXPECT_TRUE(merged.partial);
    EXPECT_EQ(merged.errors, (std::vector<QString>{"first", "second", "first"}));
    EXPECT_EQ(ScanResult::merged({}), ScanResult::empty());
}

TEST(IdleDaysNote, CountsWholeDays)
{
    const qint64 day = 86400'000;
    EXPECT_EQ(idleDaysNote(std::nullopt, now, 30), std::nullopt);
    // This is 29.9 days, just short of the threshold of 30, so there is no note. Exactly 30 days
    // is enough, and 45.5 days is rounded down to 45.
    EXPECT_EQ(idleDaysNote(now.addMSecs(-(30 * day - day / 10)), now, 30), std::nullopt);
    EXPECT_EQ(idleDaysNote(now.addMSecs(-30 * day), now, 30), Copy::notUsedForDays(30));
    EXPECT_EQ(idleDaysNote(now.addMSecs(-(45 * day + day / 2)), now, 30), Copy::notUsedForDays(45));
    EXPECT_EQ(Copy::notUsedForDays(30), "Not used for 30 days.");
}

} // namespace
} // namespace sorvaline
