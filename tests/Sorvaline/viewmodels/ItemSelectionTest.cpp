#include "vocabulary/ItemSelection.h"

#include "FakeProcessInspector.h"
#include "FakeShell.h"
#include "TempDir.h"
#include "TestItems.h"

#include "scan/ScanContext.h"
#include "sources/BuildArtifactsSource.h"

#include <QTest>

using namespace sorvaline;
using namespace sorvaline::test;

namespace {

QStringList idsOf(const std::vector<ScanItem>& items)
{
    QStringList ids;
    for (const ScanItem& item : items)
        ids << item.id;
    return ids;
}

ItemSelection selection(std::initializer_list<const char*> ids)
{
    ItemSelection s;
    for (const char* id : ids)
        s.ids.insert(QString::fromUtf8(id));
    return s;
}

constexpr std::int64_t GB = 1'000'000'000;

} // namespace

class ItemSelectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyItemsThatCanActAreActionable_data()
    {
        QTest::addColumn<bool>("actionable");
        QTest::addColumn<int>("which");
        QTest::newRow("quarantine") << true << 0;
        QTest::newRow("archive") << true << 1;
        QTest::newRow("remove regenerable") << true << 2;
        QTest::newRow("command with arguments") << true << 3;
        QTest::newRow("empty command") << false << 4;
        QTest::newRow("show only") << false << 5;
        QTest::newRow("direct delete") << false << 6;
        QTest::newRow("locked") << false << 7;
        QTest::newRow("empty lock reason") << false << 8;
    }
    void onlyItemsThatCanActAreActionable()
    {
        QFETCH(bool, actionable);
        QFETCH(int, which);
        ScanItem emptyReason = makeItem("i", 1);
        emptyReason.lockReason = QString();
        const ScanItem items[] = {
            makeItem("i", 1, ActionKind::quarantine()),
            makeItem("i", 1, ActionKind::archive()),
            makeItem("i", 1, ActionKind::removeRegenerable(safePattern)),
            makeItem("i", 1, ActionKind::command({"/usr/bin/true"})),
            makeItem("i", 1, ActionKind::command({})),
            makeItem("i", 1, ActionKind::showOnly()),
            makeItem("i", 1, ActionKind::directDelete()),
            lockedItem(makeItem("i", 1)),
            emptyReason,
        };
        QCOMPARE(isActionable(items[which]), actionable);
        // Toggling an item that cannot act changes nothing, also when it is already selected.
        if (!actionable) {
            QCOMPARE(ItemSelection{}.toggle(items[which], {items[which]}), ItemSelection{});
            QCOMPARE(selection({"i"}).toggle(items[which], {items[which]}), selection({"i"}));
        }
    }

    void toggleKeepsOneMemberOfAGroupInTheList()
    {
        const ScanItem a = makeItem("a", 1, ActionKind::quarantine(), "g");
        const ScanItem b = makeItem("b", 2, ActionKind::quarantine(), "g");
        const ScanItem outside = makeItem("c", 3, ActionKind::quarantine(), "g");
        const std::vector<ScanItem> list{a, b};

        ItemSelection s = selection({"a", "c"}).toggle(b, list);
        QCOMPARE(s, selection({"b", "c"})); // a deselected; c is not in the list and stays
        s = s.toggle(b, list);
        QCOMPARE(s, selection({"c"}));       // the whole group of the list is now unselected
        Q_UNUSED(outside);
        QCOMPARE(ItemSelection::alternativeIDs(a, {a, a, b}), QSet<QString>{"b"});
        QCOMPARE(ItemSelection::alternativeIDs(makeItem("x", 1), list), QSet<QString>{});
    }

    void selectRecommendedTakesTheLargestOfEachGroupAndNeverRemoves()
    {
        // 5 GB and 7 GB members of one group: only the larger.
        QCOMPARE(ItemSelection{}.selectRecommended({recommended("a", 5 * GB, "g"), recommended("b", 7 * GB, "g")}),
                 selection({"b"}));
        // Equal sizes: the earlier one in the list.
        QCOMPARE(ItemSelection{}.selectRecommended({recommended("a", 5, "g"), recommended("b", 5, "g")}),
                 selection({"a"}));
        // A group whose member is already selected, even one that is not recommended, gets nothing.
        const ScanItem quarantineMember = makeItem("q", 1, ActionKind::quarantine(), "g");
        QCOMPARE(selection({"q"}).selectRecommended({quarantineMember, recommended("r", 9, "g")}), selection({"q"}));
        // Never removes; nothing in a recommended bucket leaves it unchanged.
        QCOMPARE(selection({"gone"}).selectRecommended({makeItem("q", 1), makeItem("s", 2, ActionKind::showOnly())}),
                 selection({"gone"}));
        // Both recommended buckets count; locked ones do not.
        const ScanItem comesBack = makeItem("cb", 1, ActionKind::removeRegenerable(comesBackPattern));
        QCOMPARE(ItemSelection{}.selectRecommended({comesBack, lockedItem(recommended("l", 4)), recommended("n", 2)}),
                 selection({"cb", "n"}));
    }

    void selectAllAndSelectedItemsKeepOnlyCurrentActionableItems()
    {
        const ScanItem a = makeItem("a", 1);
        const ScanItem b = makeItem("b", 2);
        QCOMPARE(selection({"a", "b"}).selectAll({}), ItemSelection{});
        QCOMPARE(selection({"a", "b", "x"}).selectAll({a, lockedItem(b)}), selection({"a"}));
        // List order, not selection order, and without an item that became locked.
        const ScanItem c = makeItem("c", 3);
        QCOMPARE(idsOf(selection({"c", "a", "b"}).selectedItems({c, lockedItem(b), a})), QStringList({"c", "a"}));
        QCOMPARE(ItemSelection::keepingActionable({a, lockedItem(b)}, {"a", "b", "z"}), QSet<QString>{"a"});
    }

    void uniquedByIDKeepsTheFirstMemberOfEachGroup()
    {
        const std::vector<ScanItem> items{makeItem("A", 1, ActionKind::quarantine(), "g"), makeItem("B", 1),
                                          makeItem("C", 1, ActionKind::quarantine(), "g"), makeItem("D", 1)};
        QCOMPARE(idsOf(uniquedByID(items)), QStringList({"A", "B", "D"}));
        // Without a group, a repeated id goes; an id equal to a group's name is not that group.
        const auto once = uniquedByID({makeItem("X", 1), makeItem("X", 2), makeItem("g", 3)});
        QCOMPARE(idsOf(once), QStringList({"X", "g"}));
        QCOMPARE(once[0].size, std::int64_t(1));
        QCOMPARE(idsOf(uniquedByID({makeItem("g", 1), makeItem("Y", 2, ActionKind::quarantine(), "g")})),
                 QStringList({"g", "Y"}));
    }

    void actionableBytesCountsGroupsOnceAndSkipsShowOnly()
    {
        QCOMPARE(actionableBytes({makeItem("s", 3 * GB, ActionKind::showOnly()), lockedItem(makeItem("l", 2 * GB))}),
                 2 * GB);
        QCOMPARE(actionableBytes({makeItem("a", 1 * GB, ActionKind::quarantine(), "g"),
                                  makeItem("b", 4 * GB, ActionKind::quarantine(), "g"), makeItem("c", 1 * GB)}),
                 5 * GB);
        QCOMPARE(actionableBytes({makeItem("d", 7, ActionKind::directDelete())}), std::int64_t(7));
        QCOMPARE(actionableBytes({}), std::int64_t(0));
    }

    // Two projects whose folder names differ only in a byte that is not UTF-8, as the scan finds them:
    // ticking one row picks that folder alone, and only it goes on to be applied.
    void foldersDifferingInBytesThatAreNotUtf8AreTickedApart()
    {
        TempDir home;
        for (const char* name : {"code/caf\xE8", "code/caf\xE9"}) {
            home.writeFile(std::filesystem::path(name) / "package.json", "{}");
            home.writeFile(std::filesystem::path(name) / "node_modules/pkg/index.js", "x");
        }
        const QDateTime now = QDateTime::currentDateTimeUtc().addDays(400);
        const auto shell = std::make_shared<FakeShell>();
        const ScanResult result = BuildArtifactsSource().scan(ScanContext::make(
            home.path(), shell, std::make_shared<FakeProcessInspector>(), now, true, ScanOptions::standard()));
        QCOMPARE(result.items.size(), std::size_t(2));
        const ItemSelection picked = ItemSelection{}.toggle(result.items[0], result.items);
        QCOMPARE(picked.ids.size(), 1);
        const std::vector<ScanItem> applied = picked.selectedItems(result.items);
        QCOMPARE(applied.size(), std::size_t(1));
        QCOMPARE(applied[0].urls, result.items[0].urls);
        QVERIFY(picked.selectedItems({result.items[1]}).empty());
    }
};

QTEST_GUILESS_MAIN(ItemSelectionTest)
#include "ItemSelectionTest.moc"
