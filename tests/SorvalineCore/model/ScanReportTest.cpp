/*
 * Checks the totals, completeness and item order that a report derives from the results stored per
 * source. Items sharing an alternative group are different ways to free the same space, so a group
 * adds to a total just once. The helpers build items and wrap them in a report, which the tests
 * then query.
 */
#include "model/ScanReport.h"

#include <gtest/gtest.h>

using namespace sorvaline;

namespace {

// The id comes from source and size, so two items of equal size share one; the saturation case
// below still counts both.
ScanItem item(std::int64_t size, std::optional<QString> group = std::nullopt, SafetyLevel safety = SafetyLevel::green,
              ActionKind action = ActionKind::quarantine(), SourceID source = SourceID::tempFiles)
{
    ScanItem i;
    i.id = rawValue(source) + "." + QString::number(size);
    i.source = source;
    i.size = size;
    i.safety = safety;
    i.action = std::move(action);
    i.alternativeGroup = std::move(group);
    return i;
}

// Files the items under tempFiles whatever their own source says, as a complete result without
// errors.
ScanReport reportOf(std::vector<ScanItem> items)
{
    ScanReport report;
    report.results[SourceID::tempFiles] = ScanResult{std::move(items), false, {}};
    return report;
}

} // namespace

TEST(ScanReport, EmptyReport)
{
    ScanReport report;
    EXPECT_TRUE(report.items().empty());
    EXPECT_FALSE(report.isIncomplete());
    EXPECT_EQ(report.reclaimableBytes(), 0);
    EXPECT_EQ(report.lockedBytes(), 0);
    report.wasInterrupted = true;
    EXPECT_TRUE(report.isIncomplete());
}

TEST(ScanReport, IncompleteOnPartialOrError)
{
    ScanReport report = reportOf({});
    EXPECT_FALSE(report.isIncomplete());
    // The partial flag is false here, so the error alone makes the report incomplete; the next
    // assignment replaces the entry to test the flag alone.
    report.results[SourceID::logs] = ScanResult{{}, false, {"Could not read a folder."}};
    EXPECT_TRUE(report.isIncomplete());
    report.results[SourceID::logs] = ScanResult{{}, true, {}};
    EXPECT_TRUE(report.isIncomplete());
}

TEST(ScanReport, ReclaimableAndLockedBytesCountGroupsOnce)
{
    struct Case {
        const char* name;
        std::vector<ScanItem> items;
        std::int64_t reclaimable;
        std::int64_t locked;
    };
    // A group counts its largest unlocked member as reclaimable, and as locked only if no member
    // is unlocked. With 10 unlocked and 500 locked the totals are 10 and 0; with 200 and 700 both
    // locked they are 0 and 700.
    const std::vector<Case> cases = {
        {"group counts its largest", {item(100, "g"), item(300, "g")}, 300, 0},
        {"plus an ungrouped item", {item(100, "g"), item(300, "g"), item(50)}, 350, 0},
        {"unlocked member hides locked", {item(10, "g"), item(500, "g", SafetyLevel::locked)}, 10, 0},
        {"all-locked group", {item(200, "g", SafetyLevel::locked), item(700, "g", SafetyLevel::locked)}, 0, 700},
        {"show-only counts nowhere", {item(40, {}, SafetyLevel::locked, ActionKind::showOnly()), item(41, {}, SafetyLevel::green, ActionKind::showOnly())}, 0, 0},
        {"direct delete is reclaimable", {item(60, {}, SafetyLevel::green, ActionKind::directDelete())}, 60, 0},
        {"sums saturate", {item(INT64_MAX), item(INT64_MAX)}, INT64_MAX, 0},
    };
    for (const auto& c : cases) {
        const ScanReport report = reportOf(c.items);
        EXPECT_EQ(report.reclaimableBytes(), c.reclaimable) << c.name;
        EXPECT_EQ(report.lockedBytes(), c.locked) << c.name;
    }

    // A lock reason by itself doesn't lock an item; the safety level decides which total it joins.
    ScanItem reasonOnly = item(70);
    reasonOnly.lockReason = "Cursor is running.";
    EXPECT_EQ(reportOf({reasonOnly}).reclaimableBytes(), 70);
    EXPECT_EQ(reportOf({reasonOnly}).lockedBytes(), 0);
}

TEST(ScanReport, ItemsFollowSourceOrderNotArrivalOrder)
{
    // The sources are stored in reverse on purpose, so the order checked below can't come from
    // insertion.
    ScanReport report;
    report.results[SourceID::tempFiles] = ScanResult{{item(1, {}, SafetyLevel::green, ActionKind::quarantine(), SourceID::tempFiles)}, false, {}};
    report.results[SourceID::claudeCode] = ScanResult{{item(2, {}, SafetyLevel::green, ActionKind::quarantine(), SourceID::claudeCode)}, false, {}};
    const auto items = report.items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].source, SourceID::claudeCode);
    EXPECT_EQ(items[1].source, SourceID::tempFiles);
}
