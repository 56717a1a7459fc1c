/*
 * Pins down when alerts are raised, in what order, and with what words. Growth samples, scanned
 * items and a backup status go into AlertEngine::alerts, while the single rules for free space,
 * growth, idle items and backups are also called on their own to test their exact limits. The
 * rules return kinds that carry just the numbers and ids; Alert::forKind then turns a kind into
 * title and body, with a map from id to title. All times are counted back from one fixed moment,
 * so no result depends on the clock.
 */
#include "monitor/AlertEngine.h"
#include "monitor/AlertThresholds.h"
#include "texts/Copy.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace sorvaline {
namespace {

const QDateTime now = QDateTime(QDate(2025, 3, 10), QTime(10, 0, 0), QTimeZone::utc());

// A positive offset lies in the past and a negative one in the future. The default of 50 free out
// of 100 is ample, so growth tests get no free-space alert mixed in.
GrowthSample sample(qint64 secondsBeforeNow, std::map<QString, qint64> sizes, qint64 free = 50, qint64 total = 100)
{
    return {now.addSecs(-secondsBeforeNow), std::move(sizes), free, total};
}

// Builds an item that can be acted on and has no lock reason, so a test changes just the property
// it is about. Without secondsUntouched the item has no last-touched time at all, which is not the
// same as touched now.
ScanItem item(QString id, SourceID source, qint64 size, std::optional<qint64> secondsUntouched,
              std::optional<QString> group = std::nullopt)
{
    ScanItem it;
    it.id = id;
    it.title = QStringLiteral("Title of ") + id;
    it.source = source;
    it.size = size;
    if (secondsUntouched)
        it.lastTouched = now.addSecs(-*secondsUntouched);
    it.action = ActionKind::quarantine();
    it.alternativeGroup = std::move(group);
    return it;
}

std::vector<AlertKind> kindsOf(const std::vector<Alert>& alerts)
{
    std::vector<AlertKind> kinds;
    for (const Alert& alert : alerts)
        kinds.push_back(alert.kind);
    return kinds;
}

constexpr qint64 day = 86'400;

TEST(AlertEngine, nothingDueGivesNothing)
{
    EXPECT_TRUE(AlertEngine::alerts({}, {}, BackupStatus::notChecked(), now).empty());
    // A sample from the future is ignored even for free space.
    EXPECT_TRUE(AlertEngine::alerts({sample(-1, {}, 1, 100)}, {}, BackupStatus::notChecked(), now).empty());
}

TEST(AlertEngine, lowFreeSpaceByWholePercent)
{
    struct Case {
        qint64 free, total;
        std::optional<qint64> percent;
    };
    // Alerts start below 10 percent, and the percentage is rounded down: 9,999 of 100,000 is 9.999
    // and reads as 9. A total of 0 or a negative free size gives no answer. In the last row free
    // times 100 exceeds what a qint64 holds, and no alert is expected although the share is about
    // 2 percent.
    const Case cases[] = {
        {10, 100, std::nullopt},
        {9'999, 100'000, 9},
        {0, 100, 0},
        {5, 0, std::nullopt},
        {-1, 100, std::nullopt},
        {std::numeric_limits<qint64>::max() / 50, std::numeric_limits<qint64>::max(), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto kinds = AlertEngine::lowFreeSpace(sample(0, {}, c.free, c.total));
        if (c.percent)
            EXPECT_EQ(kinds, std::vector<AlertKind>{AlertKind{AlertKind::LowFreeSpace{*c.percent}}}) << c.free;
        else
            EXPECT_TRUE(kinds.empty()) << c.free << "/" << c.total;
    }
    // The same rule through the full path. at(0) throws on an empty list, so a missing alert fails
    // the test instead of reading past the end.
    const Alert alert = AlertEngine::alerts({sample(0, {}, 9, 100)}, {}, BackupStatus::notChecked(), now).at(0);
    EXPECT_EQ(alert.title, QStringLiteral("9% of the disk is free."));
    EXPECT_EQ(alert.body, QStringLiteral("Run a scan to see what can be cleaned up."));
}

TEST(AlertEngine, growthOverTheWindow)
{
    const QString key = QStringLiteral("docker.images");
    // Exactly at the window's edge counts; one second older does not.
    EXPECT_TRUE(AlertEngine::grewFast({sample(7 * day + 1, {{key, 0}}), sample(0, {{key, 1'999'999'999}})}, now).empty());
    // Both limits are met exactly: the older sample is 604,800 seconds old and the growth is
    // 2,000,000,000 bytes, and that is enough for an alert.
    EXPECT_EQ(AlertEngine::grewFast({sample(7 * day, {{key, 0}}), sample(0, {{key, 2'000'000'000}})}, now),
              (std::vector<AlertKind>{AlertKind{AlertKind::GrewFast{key, 2'000'000'000}}}));
    // The same growth, but the older sample has just left the window, so the newest one has
    // nothing to be compared with.
    EXPECT_TRUE(AlertEngine::grewFast({sample(7 * day + 1, {{key, 0}}), sample(0, {{key, 2'000'000'000}})}, now).empty());
    // Present only in the newest sample: nothing to compare with.
    EXPECT_TRUE(AlertEngine::grewFast({sample(day, {}), sample(0, {{key, 9'000'000'000}})}, now).empty());
    // A negative size never counts.
    EXPECT_TRUE(AlertEngine::grewFast({sample(day, {{key, -5}}), sample(0, {{key, 9'000'000'000}})}, now).empty());
}

TEST(AlertEngine, growthIsOrderedBySizeThenKeyAndNamedByTitle)
{
    // The newest sample stands first here and last in the other tests: the engine must go by the
    // samples' times, not by their place in the list.
    const std::vector<GrowthSample> samples = {
        sample(0, {{"b", 3'000'000'000}, {"a", 3'000'000'000}, {"c", 5'000'000'000}}),
        sample(2 * day, {{"a", 0}, {"b", 0}, {"c", 0}}),
    };
    // Only "c" has a scanned item. It is tiny and undated, so it lends its title without raising
    // an alert of its own.
    const auto alerts = AlertEngine::alerts(samples, {item("c", SourceID::docker, 1, std::nullopt)},
                                            BackupStatus::notChecked(), now);
    // Largest growth first; "a" and "b" tie at 3,000,000,000 and fall back to key order, which
    // keeps the list the same from run to run.
    EXPECT_EQ(kindsOf(alerts), (std::vector<AlertKind>{
                                   AlertKind{AlertKind::GrewFast{"c", 5'000'000'000}},
                                   AlertKind{AlertKind::GrewFast{"a", 3'000'000'000}},
                                   AlertKind{AlertKind::GrewFast{"b", 3'000'000'000}},
                               }));
    EXPECT_EQ(alerts[0].title, Copy::grewFastBody("Title of c", 5'000'000'000));
    // No item carries this id, so the key itself stands in for the title.
    EXPECT_EQ(alerts[1].title, Copy::grewFastBody("a", 3'000'000'000));
    EXPECT_EQ(alerts[1].body, QStringLiteral("Open it in the list to see what it holds."));
}

TEST(AlertEngine, untouchedLargeItems)
{
    constexpr qint64 gb = 1'000'000'000;
    // Exactly one decimal gigabyte and exactly seven days are enough. The next lines each miss by
    // one condition: an hour too recent, a Docker item however large and old, and one byte too
    // small.
    EXPECT_EQ(AlertEngine::untouchedLarge({item("sim", SourceID::simulators, gb, 7 * day)}, now),
              (std::vector<AlertKind>{AlertKind{AlertKind::UntouchedLarge{"sim", 7, gb}}}));
    EXPECT_TRUE(AlertEngine::untouchedLarge({item("sim", SourceID::simulators, gb, 7 * day - 3600)}, now).empty());
    EXPECT_TRUE(AlertEngine::untouchedLarge({item("d", SourceID::docker, 50 * gb, 365 * day)}, now).empty());
    EXPECT_TRUE(AlertEngine::untouchedLarge({item("s", SourceID::simulators, gb - 1, 30 * day)}, now).empty());

    // Each of these four is large and old enough, and each has a single obstacle: a locked safety
    // level, a lock reason, an action that only shows, or no known date. An alert would point at
    // something the user can't clean up, or claim an age nobody knows.
    ScanItem locked = item("l", SourceID::worktrees, 5 * gb, 30 * day);
    locked.safety = SafetyLevel::locked;
    ScanItem reason = item("r", SourceID::worktrees, 5 * gb, 30 * day);
    reason.lockReason = QStringLiteral("busy");
    ScanItem showOnly = item("s", SourceID::worktrees, 5 * gb, 30 * day);
    showOnly.action = ActionKind::showOnly();
    ScanItem undated = item("u", SourceID::worktrees, 5 * gb, std::nullopt);
    EXPECT_TRUE(AlertEngine::untouchedLarge({locked, reason, showOnly, undated}, now).empty());

    // One alert per alternative group, for the larger; equal sizes go to the smaller id.
    const auto kinds = AlertEngine::untouchedLarge(
        {item("w.b", SourceID::worktrees, 2 * gb, 9 * day, "g"), item("w.a", SourceID::worktrees, 2 * gb, 8 * day, "g"),
         item("w.c", SourceID::worktrees, 3 * gb, 10 * day, "h"), item("w.d", SourceID::worktrees, 1 * gb, 10 * day, "h"),
         item("x", SourceID::simulators, 4 * gb, 20 * day)},
        now);
    // In group "g" both items hold 2 GB, so "w.a" wins by id even though "w.b" has been idle
    // longer, and the alert tells the winner's 8 days. In "h" the 3 GB item beats the 1 GB one.
    // "x" has no group and stands for itself. The result runs from largest to smallest.
    EXPECT_EQ(kinds, (std::vector<AlertKind>{
                         AlertKind{AlertKind::UntouchedLarge{"x", 20, 4 * gb}},
                         AlertKind{AlertKind::UntouchedLarge{"w.c", 10, 3 * gb}},
                         AlertKind{AlertKind::UntouchedLarge{"w.a", 8, 2 * gb}},
                     }));
    // The map supplies the readable name for id "x"; the days and size come from the kind.
    const Alert alert = Alert::forKind(kinds[0], {{"x", "iPhone 15"}});
    EXPECT_EQ(alert.title, QStringLiteral("iPhone 15 has not been used for 20 days."));
    EXPECT_EQ(alert.body, Copy::formatBytes(4 * gb) + QStringLiteral(". Review it in the list."));
}

TEST(AlertEngine, backupRules)
{
    // The fields are whether a backup is configured, the latest date, and whether the check gave
    // an answer.
    const auto stale = [](qint64 seconds) { return BackupStatus{true, now.addSecs(-seconds), true}; };
    // Seven days to the second is still recent. One second more is stale, and the count is in
    // whole days, so it reads 7 and not 8.
    EXPECT_TRUE(AlertEngine::backup(stale(7 * day), now).empty());
    EXPECT_EQ(AlertEngine::backup(stale(7 * day + 1), now), std::vector<AlertKind>{AlertKind{AlertKind::BackupStale{7}}});
    // A missing destination outweighs a backup made yesterday.
    EXPECT_EQ(AlertEngine::backup(BackupStatus{false, now.addSecs(-day), true}, now),
              std::vector<AlertKind>{AlertKind{AlertKind::BackupMissing{}}});
    // Set up but with no known date: there is no age to warn about.
    EXPECT_TRUE(AlertEngine::backup(BackupStatus{true, std::nullopt, true}, now).empty());
    // The check gave no answer, so "not configured" can't be taken as a fact here.
    EXPECT_TRUE(AlertEngine::backup(BackupStatus{false, std::nullopt, false}, now).empty());

    const Alert missing = Alert::forKind(AlertKind{AlertKind::BackupMissing{}}, {});
    EXPECT_EQ(missing.title, QStringLiteral("Time Machine is not set up."));
    EXPECT_EQ(missing.body, QStringLiteral("Set up a backup disk in System Settings before a large cleanup."));
    const Alert old = Alert::forKind(AlertKind{AlertKind::BackupStale{12}}, {});
    EXPECT_EQ(old.title, QStringLiteral("Last Time Machine backup was 12 days ago."));
    EXPECT_EQ(old.body, QStringLiteral("Back up before a large cleanup."));
}

TEST(AlertEngine, ordersFreeSpaceFirstAndBackupLast)
{
    // Made to trigger one alert of each sort at once. Both samples have 1 percent free, yet the
    // size check below allows a single free-space alert.
    const auto alerts = AlertEngine::alerts(
        {sample(day, {{"k", 0}}, 1, 100), sample(0, {{"k", 3'000'000'000}}, 1, 100)},
        {item("sim", SourceID::simulators, 2'000'000'000, 10 * day)}, BackupStatus{false, std::nullopt, true}, now);
    // Stops the test here if the count is off, since the lines below index up to 3.
    ASSERT_EQ(alerts.size(), 4u);
    EXPECT_TRUE(std::holds_alternative<AlertKind::LowFreeSpace>(alerts[0].kind.value));
    EXPECT_TRUE(std::holds_alternative<AlertKind::GrewFast>(alerts[1].kind.value));
    EXPECT_TRUE(std::holds_alternative<AlertKind::UntouchedLarge>(alerts[2].kind.value));
    EXPECT_TRUE(std::holds_alternative<AlertKind::BackupMissing>(alerts[3].kind.value));
}

TEST(AlertEngine, theScheduledCleanupAlertHasThreeShapes)
{
    // A count of items, then their bytes.
    const CleanupTotals three{3, 3'000};
    const CleanupTotals two{2, 2'000};
    const QString within = QStringLiteral("You can restore them for 7 days.");
    const QString archives = QStringLiteral("You can restore them from Archives.");

    const Alert quarantinedOnly = Alert::cleanupMoved(three, CleanupTotals::zero());
    EXPECT_EQ(quarantinedOnly.title, Copy::cleanupMovedBody(3, 3'000));
    EXPECT_TRUE(quarantinedOnly.title.startsWith(QStringLiteral("Moved 3 items (")));
    EXPECT_EQ(quarantinedOnly.body, within);

    // When both happened, the title speaks of the moved items alone, and the archived ones get
    // their own sentence in the body, between the two hints on how to restore.
    const Alert both = Alert::cleanupMoved(three, two);
    EXPECT_EQ(both.title, Copy::cleanupMovedBody(3, 3'000));
    EXPECT_EQ(both.body, within + u' ' + Copy::cleanupArchivedBody(2, 2'000) + u' ' + archives);
    EXPECT_TRUE(Copy::cleanupArchivedBody(2, 2'000).startsWith(QStringLiteral("Archived 2 items (")));

    // With nothing moved, the archive sentence rises to the title and the seven-day promise is
    // left out, as it applies to quarantined items.
    const Alert archivedOnly = Alert::cleanupMoved(CleanupTotals::zero(), two);
    EXPECT_EQ(archivedOnly.title, Copy::cleanupArchivedBody(2, 2'000));
    EXPECT_EQ(archivedOnly.body, archives);
    EXPECT_EQ(archivedOnly.kind, (AlertKind{AlertKind::CleanupMoved{CleanupTotals::zero(), two}}));
    // The kind holds both totals, so the whole alert can be rebuilt from it without any titles.
    EXPECT_EQ(Alert::forKind(archivedOnly.kind, {}), archivedOnly);
}

} // namespace
} // namespace sorvaline
