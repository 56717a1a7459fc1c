// The navigator: which section shows, and the focus requests with their serials.
#include "AppTestMain.h"

#include "viewmodels/Navigator.h"

#include <QSignalSpy>

using namespace sorvaline;

// Drives a Navigator through show() and select() and checks the section, the pending focus and the
// serial that result. Each test builds its own Navigator, so nothing carries over between tests or
// table rows. The serial makes one focus request differ from the next, even for the same item, and
// the last test checks that scroll keys keep that difference. The metatype declarations let the
// optionals and the enum travel through the test table, and they have to stand at global scope
// ahead of that use.
Q_DECLARE_METATYPE(std::optional<sorvaline::SourceID>)
Q_DECLARE_METATYPE(std::optional<sorvaline::SidebarSection>)
Q_DECLARE_METATYPE(sorvaline::SidebarSection)

class NavigatorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsOnTheOverviewWithNothingFocused()
    {
        Navigator nav;
        QCOMPARE(nav.selection(), std::optional(SidebarSection::overview));
        QCOMPARE(nav.focus(), std::nullopt);
        QCOMPARE(nav.serial(), 0);
        QCOMPARE(nav.selectionName(), QStringLiteral("overview"));
    }

    void showGoesWhereTheRoutePoints_data()
    {
        // Qt Test checks the type of each streamed value against its column, so the rows wrap
        // their values in std::optional and follow the column order exactly.
        QTest::addColumn<std::optional<SourceID>>("source");
        QTest::addColumn<bool>("withItem");
        QTest::addColumn<std::optional<SidebarSection>>("section");
        QTest::addColumn<bool>("developerMode");
        QTest::addColumn<SidebarSection>("expectedSection");
        QTest::addColumn<bool>("expectFocus");
        using S = SidebarSection;
        // Typed empties are needed here, since a bare std::nullopt would not match the column's
        // type.
        const std::optional<SourceID> noSource;
        const std::optional<S> noSection;
        // The same source and item lead to aiApps with a focus further down; naming a section
        // overrides that route and drops the item as well.
        QTest::newRow("section wins over item") << std::optional(SourceID::claudeCode) << true << std::optional(S::quarantine) << true << S::quarantine << false;
        QTest::newRow("no source, no section") << noSource << true << noSection << true << S::overview << false;
        QTest::newRow("logs belong to no section") << std::optional(SourceID::logs) << true << noSection << true << S::overview << false;
        // With the next row this shows the gate: only developerMode differs, and without it the
        // source falls back to the overview and its item is not focused.
        QTest::newRow("claudeCode without developer mode") << std::optional(SourceID::claudeCode) << true << noSection << false << S::overview << false;
        QTest::newRow("claudeCode with developer mode") << std::optional(SourceID::claudeCode) << true << noSection << true << S::aiApps << true;
        QTest::newRow("worktrees with developer mode") << std::optional(SourceID::worktrees) << true << noSection << true << S::developerAgents << true;
        // Developer mode does not gate every source: systemData here and cursor below reach their
        // sections and keep their focus with it off.
        QTest::newRow("systemData without developer mode") << std::optional(SourceID::systemData) << true << noSection << false << S::systemData << true;
        QTest::newRow("cursor without developer mode") << std::optional(SourceID::cursor) << true << noSection << false << S::aiApps << true;
        // The source still picks the section, but without an item there is nothing to focus.
        QTest::newRow("source without item") << std::optional(SourceID::docker) << false << noSection << true << S::developerAgents << false;
    }

    void showGoesWhereTheRoutePoints()
    {
        QFETCH(std::optional<SourceID>, source);
        QFETCH(bool, withItem);
        QFETCH(std::optional<SidebarSection>, section);
        QFETCH(bool, developerMode);
        QFETCH(SidebarSection, expectedSection);
        QFETCH(bool, expectFocus);
        Navigator nav;
        // An earlier request means the call under test has to replace or clear whatever that one
        // left, rather than start from a blank navigator.
        nav.show(SourceID::codex, QStringLiteral("earlier"), std::nullopt, true);
        const std::int64_t before = nav.serial();
        nav.show(source, withItem ? std::optional(QStringLiteral("item.X")) : std::nullopt, section, developerMode);
        // The serial goes up by one in every row, including those that end with no focus.
        QCOMPARE(nav.serial(), before + 1);
        QCOMPARE(nav.selection(), std::optional(expectedSection));
        // The expected request carries the serial read after the call, so a focus left from the
        // earlier show() would not match.
        if (expectFocus)
            QCOMPARE(nav.focus(), std::optional(FocusRequest{QStringLiteral("item.X"), nav.serial()}));
        else
            QCOMPARE(nav.focus(), std::nullopt);
    }

    void askingTwiceForOneItemMakesTwoDistinctRequests()
    {
        Navigator nav;
        // Both spies are attached before the first show(), so the counts below cover both calls.
        QSignalSpy focusChanged(&nav, &Navigator::focusChanged);
        QSignalSpy selectionChanged(&nav, &Navigator::selectionChanged);
        nav.show(SourceID::xcode, QStringLiteral("xcode.derivedData"), std::nullopt, true);
        const auto first = nav.focus();
        nav.show(SourceID::xcode, QStringLiteral("xcode.derivedData"), std::nullopt, true);
        const auto second = nav.focus();
        QVERIFY(first && second);
        // The item is the same both times, so the serial alone keeps the two requests unequal.
        QCOMPARE(second->serial, first->serial + 1);
        QVERIFY(first != second);
        // The page sees every request; the section changed only once.
        QCOMPARE(focusChanged.count(), 3); // set, cleared by the second select, set again
        QCOMPARE(selectionChanged.count(), 1);
    }

    void selectClearsAPendingFocusAndNotifiesOnlyOnChange()
    {
        Navigator nav;
        nav.show(SourceID::systemData, QStringLiteral("systemData.snapshot.a"), std::nullopt, false);
        QVERIFY(nav.focus());
        // The spies start after the setup call, so its own signals are not counted.
        QSignalSpy selectionChanged(&nav, &Navigator::selectionChanged);
        QSignalSpy focusChanged(&nav, &Navigator::focusChanged);
        // Selecting the section already on show still drops the focus: one focusChanged, no
        // selectionChanged.
        nav.select(SidebarSection::systemData);
        QCOMPARE(nav.focus(), std::nullopt);
        QCOMPARE(focusChanged.count(), 1);
        QCOMPARE(selectionChanged.count(), 0);
        // With the focus already gone and the section unchanged, a repeat has nothing to report
        // and the count stays at 1.
        nav.select(SidebarSection::systemData);
        QCOMPARE(focusChanged.count(), 1);
        const std::int64_t serial = nav.serial();
        nav.select(SidebarSection::settings);
        QCOMPARE(selectionChanged.count(), 1);
        QCOMPARE(nav.serial(), serial); // only show() counts
    }

    void scrollKeysDifferByRequestAndByReport()
    {
        const QDateTime t1 = QDateTime::fromSecsSinceEpoch(1000);
        const FocusScrollKey none{std::nullopt, std::nullopt};
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(none, (FocusScrollKey{std::nullopt, std::nullopt}));
        const FocusScrollKey waiting{FocusRequest{QStringLiteral("a"), 1}, std::nullopt};
        const FocusScrollKey arrived{FocusRequest{QStringLiteral("a"), 1}, t1};
        const FocusScrollKey again{FocusRequest{QStringLiteral("a"), 2}, t1};
        // The request is the same, so filling in the second field is enough to make a new key.
        QVERIFY(waiting != arrived);
        // Item and time are equal here; serial 1 against 2 makes the difference.
        QVERIFY(arrived != again);
    }
};

SORVALINE_APP_TEST_MAIN(NavigatorTest)
#include "NavigatorTest.moc"
