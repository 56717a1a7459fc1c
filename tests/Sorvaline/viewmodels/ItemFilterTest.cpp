/*
 * Checks how scan items are filtered, grouped and totalled for display, using hand-built items
 * whose ages are measured from one fixed reference time instead of the clock. Small helpers set an
 * item's age or worktree origin, and results are reduced to id lists, so comparisons cover order
 * as well as membership. The filter is tested first by itself, then as held per section by the
 * store, then as an argument to the functions that build source groups and developer tools. The
 * test slots share no mutable state, so each can run alone.
 */
#include "viewmodels/DeveloperTool.h"
#include "viewmodels/ItemFilter.h"
#include "viewmodels/ItemFilterStore.h"
#include "viewmodels/OriginGroup.h"
#include "viewmodels/SectionTotals.h"
#include "viewmodels/SourceGroup.h"

#include "AppTestMain.h"
#include "TestItems.h"

#include <QSignalSpy>
#include <QTest>

using namespace sorvaline;
using namespace sorvaline::test;

namespace {

// Fixed, so that boundary cases which differ by a single second give the same result on each run.
const QDateTime reference = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());

// Works on its own copy of the item. A positive count puts the last touch before the reference, a
// negative one puts it after, and nullopt leaves the date as makeItem set it.
ScanItem touched(ScanItem item, std::optional<qint64> secondsBefore)
{
    if (secondsBefore)
        item.lastTouched = reference.addSecs(-*secondsBefore);
    return item;
}

// Keeps list order and repeated ids, so a QCOMPARE on the result also fails when items come back
// in the wrong order.
QStringList idsOf(const std::vector<ScanItem>& items)
{
    QStringList ids;
    for (const ScanItem& item : items)
        ids << item.id;
    return ids;
}

// The source is fixed to worktrees because grouping by origin applies there. A nullopt origin
// stands for a worktree whose tool is unknown.
ScanItem originItem(const QString& id, std::int64_t size, std::optional<WorktreeOrigin> origin)
{
    ScanItem item = makeItem(id, size, ActionKind::quarantine(), std::nullopt, SourceID::worktrees);
    item.origin = origin;
    return item;
}

} // namespace

class ItemFilterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs filterTable once for each row added here. The kept column lists the surviving
    // ids in input order.
    void filterTable_data()
    {
        QTest::addColumn<int>("days");        // below 0: no age filter
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QStringList>("safety");
        QTest::addColumn<QStringList>("kept");

        // a: 7 days old, b: one second younger than 7 days, c: never touched, d: show-only of cursor,
        // e: yellow, touched after the reference date, f: locked.
        QTest::newRow("all keeps everything") << -1 << QStringList{} << QStringList{} << QStringList{"a", "b", "c", "d", "e", "f"};
        // Seven days are 604800 seconds. Item a is exactly that old and stays, while b at 604799
        // seconds goes, so the limit is inclusive.
        QTest::newRow("7 days: boundary kept, a second later dropped, undated dropped")
            << 7 << QStringList{} << QStringList{} << QStringList{"a", "d", "f"};
        // A limit of 0 is still a filter: an item needs a date no later than the reference. Item e
        // lies five seconds after it and c has no date, so both drop out.
        QTest::newRow("0 days drops the undated and the future") << 0 << QStringList{} << QStringList{}
                                                                  << QStringList{"a", "b", "d", "f"};
        QTest::newRow("sources alone keep show-only") << -1 << QStringList{"cursor"} << QStringList{} << QStringList{"d"};
        // Item d is dropped for being show-only, e for being yellow and f for being locked; the
        // age limit is off in this row.
        QTest::newRow("green drops show-only") << -1 << QStringList{} << QStringList{"green"} << QStringList{"a", "b", "c"};
        QTest::newRow("locked") << -1 << QStringList{} << QStringList{"locked"} << QStringList{"f"};
        // The oldest item, f, is ten seconds short of 400 days (34559990 of 34560000 seconds), so
        // even it fails the limit.
        QTest::newRow("hides everything") << 400 << QStringList{} << QStringList{} << QStringList{};
    }

    void filterTable()
    {
        QFETCH(int, days);
        QFETCH(QStringList, sources);
        QFETCH(QStringList, safety);
        QFETCH(QStringList, kept);
        ScanItem shown = touched(makeItem("d", 1, ActionKind::showOnly(), std::nullopt, SourceID::cursor), 10 * 86400);
        ScanItem yellow = touched(makeItem("e", 1), -5);
        yellow.safety = SafetyLevel::yellow;
        const std::vector<ScanItem> items{touched(makeItem("a", 1), 7 * 86400), touched(makeItem("b", 1), 7 * 86400 - 1),
                                          touched(makeItem("c", 1), std::nullopt), shown, yellow,
                                          lockedItem(touched(makeItem("f", 1), 400 * 86400 - 10))};
        ItemFilter filter;
        // A negative number leaves olderThanDays unset, which differs from 0: unset also keeps
        // undated and future items.
        if (days >= 0)
            filter.olderThanDays = days;
        // Any name other than "cursor" becomes appCaches, so a new row that needs another source
        // must extend this mapping first.
        for (const QString& name : sources)
            filter.sources.insert(name == "cursor" ? SourceID::cursor : SourceID::appCaches);
        // The lookup result is dereferenced directly, so the table may use just those names that
        // safetyLevelFromRaw knows.
        for (const QString& name : safety)
            filter.safety.insert(*safetyLevelFromRaw(name));
        QCOMPARE(idsOf(filter.apply(items, reference)), kept);
        QVERIFY(filter.apply({}, reference).empty());
        // Clearing brings every item back.
        QCOMPARE(idsOf(ItemFilter::all().apply(items, reference)).size(), qsizetype(items.size()));
    }

    void activityAndRevealing()
    {
        QVERIFY(!ItemFilter::all().isActive());
        // Zero days counts as active because it can still hide undated and future items.
        QVERIFY((ItemFilter{0, {}, {}}).isActive());
        const ItemFilter aged{30, {}, {}};
        const std::vector<ScanItem> items{touched(makeItem("young", 1), 86400), touched(makeItem("old", 1), 40 * 86400)};
        // The wanted item is one day old and hidden by the 30-day limit, so the whole filter is
        // given up to show it.
        QCOMPARE(aged.revealing(QStringLiteral("young"), items, reference), ItemFilter::all());
        // At 40 days the item already passes, so the filter is kept as it is.
        QCOMPARE(aged.revealing(QStringLiteral("old"), items, reference), aged);
        // An id that is not in the list cannot be revealed by clearing, so the filter stays. The
        // same holds below when no id is given.
        QCOMPARE(aged.revealing(QStringLiteral("elsewhere"), items, reference), aged);
        QCOMPARE(aged.revealing(std::nullopt, items, reference), aged);
    }

    void storeHidesOnlyItsSectionsItemsAndNotifiesOnChange()
    {
        ItemFilterStore store;
        QSignalSpy changes(&store, &ItemFilterStore::filtersChanged);
        // All four items are one day old, so a 30-day filter would hide any of them. What decides
        // is whether the filter's section covers the item's source.
        const ScanReport report = reportOf({touched(makeItem("desk", 1, ActionKind::quarantine(), std::nullopt, SourceID::claudeDesktop), 86400),
                                            touched(makeItem("codex", 1, ActionKind::quarantine(), std::nullopt, SourceID::codex), 86400),
                                            touched(makeItem("docker", 1, ActionKind::quarantine(), std::nullopt, SourceID::docker), 86400),
                                            touched(makeItem("sys", 1, ActionKind::quarantine(), std::nullopt, SourceID::systemData), 86400)});
        for (const SidebarSection section : SidebarSections::allCases)
            QCOMPARE(store.filter(section), ItemFilter::all());
        QVERIFY(store.hiddenItemIDs(report, reference).isEmpty());

        // The filter is set for one section, so docker and sys remain visible although they are
        // just as young as desk and codex.
        store.setFilter({30, {}, {}}, SidebarSection::aiApps);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(store.hiddenItemIDs(report, reference), (QSet<QString>{"desk", "codex"}));
        // Storing an equal filter again must not emit the signal, so the count stays at 1.
        store.setFilter({30, {}, {}}, SidebarSection::aiApps);
        QCOMPARE(changes.count(), 1);
        store.setFilter(ItemFilter::all(), SidebarSection::aiApps);
        QCOMPARE(changes.count(), 2);
        QVERIFY(store.hiddenItemIDs(report, reference).isEmpty());
    }

    void sourceGroupsSortAndSkip()
    {
        const ScanReport report = reportOf({originItem("w-other", 9, std::nullopt), originItem("w-cursor", 50, WorktreeOrigin::cursor),
                                            originItem("w-claude", 1, WorktreeOrigin::claudeCode),
                                            makeItem("x1", 5, ActionKind::quarantine(), std::nullopt, SourceID::xcode),
                                            makeItem("x2", 7, ActionKind::quarantine(), std::nullopt, SourceID::xcode),
                                            makeItem("x3", 5, ActionKind::quarantine(), std::nullopt, SourceID::xcode),
                                            touched(makeItem("d", 5, ActionKind::quarantine(), std::nullopt, SourceID::docker), 1)});
        // The docker item is one second old and the others were given no date, so none reaches 30
        // days.
        const auto groups = makeSourceGroups(report, {SourceID::docker, SourceID::xcode, SourceID::android, SourceID::worktrees},
                                             ItemFilter{30, {}, {}}, reference);
        QCOMPARE(groups.size(), std::size_t(0)); // nothing is 30 days old, so every source drops out
        // Four sources are requested but android has no items, which leaves three groups, in the
        // order of the request.
        const auto all = makeSourceGroups(report, {SourceID::docker, SourceID::xcode, SourceID::android, SourceID::worktrees},
                                          ItemFilter::all(), reference);
        QCOMPARE(all.size(), std::size_t(3));
        QCOMPARE(all[0].source, SourceID::docker);
        // Larger items come first: 7, then the two of size 5, which keep their report order.
        QCOMPARE(idsOf(all[1].items), (QStringList{"x2", "x1", "x3"}));
        // Worktrees are ordered by origin before size: the Claude item of size 1 precedes the
        // Cursor item of size 50, and the one without an origin comes last.
        QCOMPARE(idsOf(all[2].items), (QStringList{"w-claude", "w-cursor", "w-other"}));
        QVERIFY(makeSourceGroups(std::nullopt, {SourceID::xcode}, ItemFilter::all(), reference).empty());
    }

    void developerToolsOrderSkipsAndCountsAlternativesOnce()
    {
        const QString safe = safePattern;
        // The two xcode items share group "g", which makes them alternatives for the same space.
        // The android items are show-only and direct delete, the editors item is locked, and the
        // last two belong to the AI section.
        const ScanReport report = reportOf({
            makeItem("docker", 4, ActionKind::removeRegenerable(safe), std::nullopt, SourceID::docker),
            makeItem("xcode-a", 1000, ActionKind::removeRegenerable(safe), QStringLiteral("g"), SourceID::xcode),
            makeItem("xcode-b", 3000, ActionKind::quarantine(), QStringLiteral("g"), SourceID::xcode),
            makeItem("android-show", 50, ActionKind::showOnly(), std::nullopt, SourceID::android),
            makeItem("android-direct", 50, ActionKind::directDelete(), std::nullopt, SourceID::android),
            lockedItem(makeItem("editor-locked", 70, ActionKind::quarantine(), std::nullopt, SourceID::editors)),
            makeItem("cursor", 8, ActionKind::quarantine(), std::nullopt, SourceID::cursor),
            makeItem("desk", 9, ActionKind::quarantine(), std::nullopt, SourceID::claudeDesktop),
        });
        const auto tools = developerTools(report, SidebarSection::developerAgents, std::nullopt, reference);
        // Xcode (3000), editors (70) and docker (4) remain, largest total first. Android drops out
        // because neither of its items can be acted on here.
        QCOMPARE(tools.size(), std::size_t(3));
        QCOMPARE(tools[0].id(), SourceID::xcode);
        QCOMPARE(tools[1].id(), SourceID::editors);
        QCOMPARE(tools[2].id(), SourceID::docker);
        // Alternatives count once, at the larger size: 3000, not 1000 + 3000 = 4000.
        QCOMPARE(tools[0].group.total, std::int64_t(3000));
        // The smaller alternative is listed because it is the regenerable one; the quarantine item
        // is not part of cleanable, though its size sets the total.
        QCOMPARE(idsOf(tools[0].group.cleanable), QStringList{"xcode-a"});
        // A locked item adds its 70 to the total but cannot be offered for cleaning, so the tool
        // is listed with an empty cleanable list.
        QVERIFY(tools[1].group.cleanable.empty());
        QCOMPARE(tools[1].group.total, std::int64_t(70));
        // Passing no filter must give the same tools as passing one that keeps everything.
        QCOMPARE(tools, developerTools(report, SidebarSection::developerAgents, ItemFilter::all(), reference));
        for (const DeveloperTool& tool : tools)
            QCOMPARE(tool.cardGroup, CardGroup::developerTools);

        const auto ai = developerTools(report, SidebarSection::aiApps, std::nullopt, reference);
        QCOMPARE(ai.size(), std::size_t(2));
        QCOMPARE(ai[0].id(), SourceID::claudeDesktop);
        QCOMPARE(ai[1].id(), SourceID::cursor);
        QCOMPARE(ai[0].cardGroup, CardGroup::appsAndAI);
        // These sections show no developer tools, even though the report holds items for several
        // of them.
        for (const SidebarSection section : {SidebarSection::overview, SidebarSection::systemData,
                                             SidebarSection::quarantine, SidebarSection::settings})
            QVERIFY(developerTools(report, section, std::nullopt, reference).empty());
    }

    void originGroupsInToolOrder()
    {
        const std::vector<ScanItem> items{originItem("c", 1, WorktreeOrigin::cursor), originItem("o1", 1, WorktreeOrigin::other),
                                          originItem("cc", 1, WorktreeOrigin::claudeCode), originItem("none", 1, std::nullopt),
                                          originItem("o2", 1, WorktreeOrigin::other)};
        const auto groups = OriginGroup::groups(SourceID::worktrees, items);
        // Five items give three groups, because an item without an origin is put with those marked
        // other. Within that group the input order holds: o1, none, o2.
        QCOMPARE(groups.size(), std::size_t(3));
        QCOMPARE(groups[0].origin, WorktreeOrigin::claudeCode);
        QCOMPARE(groups[1].origin, WorktreeOrigin::cursor);
        QCOMPARE(idsOf(groups[2].items), (QStringList{"o1", "none", "o2"}));
        // The items do carry origins, yet any grouping is refused for a source other than
        // worktrees.
        QVERIFY(OriginGroup::groups(SourceID::xcode, items).empty());
        QVERIFY(OriginGroup::groups(SourceID::worktrees, {}).empty());
        QCOMPARE(originTitle(WorktreeOrigin::claudeCode), QStringLiteral("Claude Code"));
    }

    void sectionTotalsSumTheListedSources()
    {
        const std::vector<SourceTotal> perSource{{SourceID::cursor, 10, 1, 1}, {SourceID::docker, 100, 0, 1}, {SourceID::codex, 5, 2, 1}};
        // The first two numbers are added separately over cursor and codex: 10 + 5 = 15 and 1 + 2
        // = 3. Docker is not listed and adds nothing.
        QCOMPARE(SectionTotals::forSources(perSource, {SourceID::cursor, SourceID::codex}), (std::optional<SectionTotals>(SectionTotals{15, 3})));
        // A section with no matching source yields no totals at all instead of zeros, as does a
        // missing list below.
        QCOMPARE(SectionTotals::forSources(perSource, {SourceID::xcode}), std::optional<SectionTotals>());
        QCOMPARE(SectionTotals::forSources(std::nullopt, {SourceID::cursor}), std::optional<SectionTotals>());
    }
};

SORVALINE_APP_TEST_MAIN(ItemFilterTest)
#include "ItemFilterTest.moc"
