/*
 * Tests the memory that keeps an alert from being posted again too soon, and the file it is kept
 * in. AlertLedger maps a key for each alert to the time it was last posted: unposted filters new
 * alerts against that map, and markPosted returns an updated copy for the caller to save.
 * AlertLedgerStore writes the map as JSON and answers an unusable file with an empty ledger, so
 * the worst outcome is a repeated alert.
 */
#include "monitor/AlertLedgerStore.h"

#include "TempDir.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace sorvaline {
namespace {

// The four seconds reappear in the JSON texts below; change both together.
const QDateTime now = QDateTime(QDate(2025, 3, 8), QTime(10, 0, 4), QTimeZone::utc());
constexpr qint64 day = 86'400;

// Title and body are the same for all, so the ledger can tell alerts apart by kind alone.
Alert alert(AlertKind::Value kind)
{
    return Alert{AlertKind{std::move(kind)}, QStringLiteral("t"), QStringLiteral("b")};
}

// lowA and lowB share a key despite their numbers, as do stale7 and stale9; grewX and grewY don't,
// because the item is part of theirs.
const Alert lowA = alert(AlertKind::LowFreeSpace{3});
const Alert lowB = alert(AlertKind::LowFreeSpace{5});
const Alert grewX = alert(AlertKind::GrewFast{"x", 1});
const Alert grewY = alert(AlertKind::GrewFast{"y", 1});
const Alert stale7 = alert(AlertKind::BackupStale{7});
const Alert stale9 = alert(AlertKind::BackupStale{9});

TEST(AlertLedger, keysNameTheKindAndItsItem)
{
    EXPECT_EQ(AlertLedger::key(grewX.kind), QStringLiteral("grewFast:x"));
    EXPECT_EQ(AlertLedger::key(alert(AlertKind::UntouchedLarge{"sim/1", 8, 2}).kind), QStringLiteral("untouchedLarge:sim/1"));
    // The day count stays out of the key. Otherwise a backup growing older would count as a new
    // alert each day.
    EXPECT_EQ(AlertLedger::key(stale7.kind), AlertLedger::key(stale9.kind));
    EXPECT_EQ(AlertLedger::key(alert(AlertKind::BackupMissing{}).kind), QStringLiteral("backupMissing"));
    EXPECT_EQ(AlertLedger::key(alert(AlertKind::CleanupMoved{}).kind), QStringLiteral("cleanupMoved"));
    EXPECT_EQ(AlertLedger::key(lowA.kind), QStringLiteral("lowFreeSpace"));
}

TEST(AlertLedger, unpostedDropsRepeatsAndKeysPostedWithinTheWindow)
{
    // Even with an empty ledger, the first alert of each key wins and the order is kept: lowB
    // repeats lowA, and stale9 repeats stale7.
    EXPECT_EQ(AlertLedger{}.unposted(std::vector{lowA, grewX, lowB, grewY, stale7, stale9}, now, 7),
              (std::vector{lowA, grewX, grewY, stale7}));

    struct Case {
        const char* name;
        qint64 secondsAgo;
        qint64 days;
        bool dropped;
    };
    // An entry blocks while its age is less than the window, so 604,800 seconds is already free
    // again. An entry three days ahead has a negative age and blocks too, except with a window of
    // 0 days, which blocks nothing whatever the sign.
    const Case cases[] = {
        {"6 days 23 hours ago, 7-day window", 7 * day - 3600, 7, true},
        {"exactly 604,800 s ago", 7 * day, 7, false},
        {"25 hours ago, 1-day window", day + 3600, 1, false},
        {"just now, 0-day window", 0, 0, false},
        {"in the future, 7-day window", -3 * day, 7, true},
        {"in the future, 0-day window", -3 * day, 0, false},
    };
    for (const Case& c : cases) {
        const AlertLedger ledger{{{"lowFreeSpace", now.addSecs(-c.secondsAgo)}}};
        EXPECT_EQ(ledger.unposted(std::vector{lowA}, now, c.days).empty(), c.dropped) << c.name;
    }
}

TEST(AlertLedger, aFutureEntryStopsBeingRecentOnceItsWeekHasPassed)
{
    // The clock was set back a year: the entry holds its alert back for a week, not for a year.
    const AlertLedger ledger{{{"lowFreeSpace", now.addSecs(365 * day)}}};
    // Marking nothing still tidies the ledger: the entry a year ahead is pulled back to now, and
    // its week starts from there.
    const AlertLedger marked = ledger.markPosted(std::vector<Alert>{}, now);
    EXPECT_EQ(marked.posted.at("lowFreeSpace"), now);
    EXPECT_TRUE(marked.unposted(std::vector{lowA}, now.addSecs(6 * day), 7).empty());
    EXPECT_EQ(marked.unposted(std::vector{lowA}, now.addSecs(7 * day), 7), std::vector{lowA});
    // At seven days the entry is also dropped, the same limit at which it stops blocking.
    EXPECT_TRUE(marked.markPosted(std::vector<Alert>{}, now.addSecs(7 * day)).posted.empty());
}

TEST(AlertLedger, markPostedPrunesWeekOldEntriesAndStampsNow)
{
    // "old" is exactly a week old and goes; "young" is one second short of that and keeps its own
    // time.
    const AlertLedger ledger{{
        {"old", now.addSecs(-7 * day)},
        {"young", now.addSecs(-(7 * day - 1))},
        {"grewFast:x", now.addSecs(-day)},
    }};
    // grewX already has an entry, which is stamped anew, while lowA gets its first.
    const AlertLedger marked = ledger.markPosted(std::vector{grewX, lowA}, now);
    EXPECT_EQ(marked.posted, (std::map<QString, QDateTime>{
                                 {"young", now.addSecs(-(7 * day - 1))},
                                 {"grewFast:x", now},
                                 {"lowFreeSpace", now},
                             }));
    // The ledger it was called on is unchanged; a caller must use the returned one.
    EXPECT_EQ(ledger.posted.size(), 3u);
}

TEST(AlertLedgerStore, savesCompactPrivateFileAndReadsItBack)
{
    test::TempDir dir;
    // Neither folder exists yet, so save has to create both.
    const AlertLedgerStore store{dir / "missing/folder/alert-ledger.json"};
    // The 700 milliseconds are lost in the file, which keeps whole seconds; that is why the load
    // below gives plain now.
    const AlertLedger ledger{{{"untouchedLarge:a/b", now.addMSecs(700)}, {"lowFreeSpace", now}}};
    ASSERT_TRUE(store.save(ledger));
    EXPECT_EQ(test::fileContents(store.url), R"({"posted":{"lowFreeSpace":"2025-03-08T10:00:04Z","untouchedLarge:a\/b":"2025-03-08T10:00:04Z"}})");
    struct stat st {};
    ::stat(store.url.c_str(), &st);
    // The mask drops the file-type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(store.load(), (AlertLedger{{{"untouchedLarge:a/b", now}, {"lowFreeSpace", now}}}));
    // One entry in the folder means that no temporary file was left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(store.url.parent_path()), {}), 1);
}

TEST(AlertLedgerStore, anythingUnreadableLoadsEmpty)
{
    test::TempDir dir;
    // The third text is valid JSON with a valid time, but its fraction of a second isn't the
    // format save writes, so it is refused.
    const char* contentsOf[] = {
        "",
        "{}",
        R"({"posted":{"lowFreeSpace":"2025-03-08T10:00:04.250Z"}})",
        R"({"posted":[]})",
        "not json",
    };
    EXPECT_EQ(AlertLedgerStore{dir / "none.json"}.load(), AlertLedger{});
    int index = 0;
    for (const char* text : contentsOf) {
        const AlertLedgerStore store{dir.writeFile("ledger" + std::to_string(index++) + ".json", text)};
        EXPECT_EQ(store.load(), AlertLedger{}) << text;
    }
    // Unknown fields are passed over and don't spoil the entries beside them.
    const AlertLedgerStore extra{dir.writeFile("extra.json", R"({"other":1,"posted":{"a":"2025-03-08T10:00:04Z"}})")};
    EXPECT_EQ(extra.load(), (AlertLedger{{{"a", now}}}));
}

TEST(AlertLedgerStore, aFailedRenameLeavesNoTemporaryFile)
{
    test::TempDir dir;
    // A file can't be renamed over a directory, so save fails at its last step, when the temporary
    // file already exists.
    dir.makeDir("alert-ledger.json");
    dir.writeFile("alert-ledger.json/keep", "x");
    const AlertLedgerStore store{dir / "alert-ledger.json"};
    const auto saved = store.save(AlertLedger{{{"a", now}}});
    ASSERT_FALSE(saved);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"alert-ledger.json"});
}

} // namespace
} // namespace sorvaline
