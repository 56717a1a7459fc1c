/*
 * Checks which figures and texts the sidebar shows beside its sections, and how totals are summed
 * over a section's sources. Each test builds small reports and accounting results in memory,
 * passes them straight to the badge, status line or totals function and compares the answer. An
 * absent badge or total is an outcome of its own, kept apart from a figure of zero. The tests
 * share no state, and the current time is passed in as an argument, so they can run in any order.
 */
#include "viewmodels/SidebarBadge.h"

#include "TestItems.h"
#include "vocabulary/DisplayTexts.h"
#include "viewmodels/SectionTotals.h"

#include <gtest/gtest.h>

using namespace sorvaline;
using namespace sorvaline::test;

namespace {

// Only system data and buckets are set; the other fields keep the values AccountingResult starts
// with.
AccountingResult accountingWith(std::int64_t systemData, std::map<Bucket, std::int64_t> buckets = {})
{
    AccountingResult result;
    result.systemData = systemData;
    result.buckets = std::move(buckets);
    return result;
}

// Overwrites the source on its own copy, so an item from any test helper can be placed under the
// source a case needs.
ScanItem from(SourceID source, ScanItem item)
{
    item.source = source;
    return item;
}

} // namespace

TEST(SidebarBadge, OverviewAndSettingsNeverShowABadge)
{
    // Report, system data and quarantined bytes are all present here, so a missing badge can only
    // come from the section itself.
    const ScanReport report = reportOf({from(SourceID::cursor, makeItem("c", 10))});
    for (SidebarSection section : {SidebarSection::overview, SidebarSection::settings})
        EXPECT_FALSE(SidebarBadge::forSection(section, report, accountingWith(5), 5, true));
}

TEST(SidebarBadge, SystemDataNeedsAResultWithSystemData)
{
    EXPECT_FALSE(SidebarBadge::forSection(SidebarSection::systemData, std::nullopt, std::nullopt, 0, false));
    // A result with zero system data counts the same as no result at all.
    EXPECT_FALSE(SidebarBadge::forSection(SidebarSection::systemData, std::nullopt, accountingWith(0), 0, false));
    const auto badge = SidebarBadge::forSection(SidebarSection::systemData, std::nullopt,
                                                accountingWith(7, {{Bucket::safe, 2}, {Bucket::comesBack, 1}}), 0, false);
    ASSERT_TRUE(badge);
    // The figure is the system data alone. The cleanable part adds the two buckets, 2 + 1 = 3, and
    // is not taken off the 7.
    EXPECT_EQ(badge->figure(), 7);
    EXPECT_EQ(badge->cleanableBytes(), std::optional<std::int64_t>(3));
}

TEST(SidebarBadge, QuarantineShowsItsBytesFromOneByteWithNothingToClean)
{
    EXPECT_FALSE(SidebarBadge::forSection(SidebarSection::quarantine, std::nullopt, std::nullopt, 0, false));
    // The fourth argument carries the quarantined bytes, so neither a report nor an accounting
    // result is needed.
    const auto badge = SidebarBadge::forSection(SidebarSection::quarantine, std::nullopt, std::nullopt, 1, false);
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->figure(), 1);
    // Empty rather than zero, which is why the spoken text below ends after the figure.
    EXPECT_FALSE(badge->cleanableBytes());
    EXPECT_EQ(sidebarRowAccessibilityText(SidebarSection::quarantine, badge),
              title(SidebarSection::quarantine) + ", " + formatByteCount(1));
}

TEST(SidebarBadge, ItemSectionsNeedAReportWithItemsOfTheirCardGroup)
{
    EXPECT_FALSE(SidebarBadge::forSection(SidebarSection::aiApps, std::nullopt, std::nullopt, 0, true));
    // Items of another card group in a source of the section count nothing.
    const ScanReport elsewhere = reportOf({from(SourceID::logs, makeItem("l", 50))});
    EXPECT_FALSE(SidebarBadge::forSection(SidebarSection::aiApps, elsewhere, std::nullopt, 0, true));

    // Cursor and local models belong to the AI apps, 2000 + 1000 = 3000, and Docker's 300 to the
    // developer section. Only the recommended item counts as cleanable, hence 2000.
    const ScanReport report = reportOf({from(SourceID::cursor, recommended("c", 2000)),
                                        from(SourceID::localModels, makeItem("m", 1000)),
                                        from(SourceID::docker, makeItem("d", 300))});
    const auto apps = SidebarBadge::forSection(SidebarSection::aiApps, report, std::nullopt, 0, true);
    ASSERT_TRUE(apps);
    EXPECT_EQ(apps->figure(), 3000);
    EXPECT_EQ(apps->cleanableBytes(), std::optional<std::int64_t>(2000));
    EXPECT_EQ(sidebarRowAccessibilityText(SidebarSection::aiApps, apps),
              title(SidebarSection::aiApps) + ", " + formatByteCount(3000) + ", " + formatByteCount(2000) +
                  " can be cleaned");
    const auto tools = SidebarBadge::forSection(SidebarSection::developerAgents, report, std::nullopt, 0, true);
    ASSERT_TRUE(tools);
    EXPECT_EQ(tools->figure(), 300);
}

TEST(SidebarStatus, FirstMatchWins)
{
    const QDateTime now = epoch().addSecs(600);
    const ScanReport finished = reportOf({});
    // The same finished report gives "Scanned" below, so here the running scan must win over it.
    EXPECT_EQ(sidebarStatusLine(finished, true, now), (SidebarStatus{"Scanning\u2026", true}));
    EXPECT_EQ(sidebarStatusLine(std::nullopt, false, now), (SidebarStatus{"Not scanned yet", true}));
    EXPECT_EQ(sidebarStatusLine(reportOf({}, true), false, now), (SidebarStatus{"Last scan stopped", true}));
    const SidebarStatus done = sidebarStatusLine(finished, false, now);
    EXPECT_FALSE(done.isNeutral);
    // Only the start is compared, because the rest depends on the time passed in.
    EXPECT_TRUE(done.text.startsWith("Scanned ")) << done.text.toStdString();
    // The relative time moves on with the clock alone.
    EXPECT_NE(done.text, sidebarStatusLine(finished, false, now.addSecs(3600)).text);

    // A source that noted what it could not read, or read only partly, keeps the dot grey.
    for (const ScanResult& result : {ScanResult{{}, true, {"Docker's disk usage report could not be read."}},
                                     ScanResult{{}, true, {}}}) {
        // A fresh copy each round keeps one result from leaking into the next.
        ScanReport noted = finished;
        noted.results[SourceID::docker] = result;
        const SidebarStatus status = sidebarStatusLine(noted, false, now);
        EXPECT_TRUE(status.isNeutral);
        // Only the dot changes; the wording stays that of a complete scan.
        EXPECT_EQ(status.text, done.text);
    }
}

TEST(SectionTotals, SumsTheSectionsSourcesEachOnce)
{
    EXPECT_FALSE(SectionTotals::forSources(std::nullopt, {SourceID::cursor}));
    EXPECT_FALSE(SectionTotals::forSources(std::vector<SourceTotal>{}, {SourceID::cursor}));
    const std::vector<SourceTotal> totals{{SourceID::logs, 5, 5, 1}, {SourceID::cursor, 10, 2, 1},
                                          {SourceID::codex, 0, 0, 1}};
    // Totals exist but none is for Docker, so there is no sum. Codex below has a row of zeros and
    // does give one.
    EXPECT_FALSE(SectionTotals::forSources(totals, {SourceID::docker}));
    EXPECT_EQ(SectionTotals::forSources(totals, {SourceID::codex}), (SectionTotals{0, 0}));
    // Cursor is named twice but counted once: 10 + 0 and 2 + 0. Counting it twice would give 20
    // and 4.
    EXPECT_EQ(SectionTotals::forSources(totals, {SourceID::cursor, SourceID::codex, SourceID::cursor}),
              (SectionTotals{10, 2}));
}
