/*
 * Checks how SystemDataLayout turns an optional scan report, the user's folders and an optional
 * accounting into ordered sections. The helpers make items whose action or path decides where they
 * land, and reduce the result to kinds and ids so that order can be compared. The layout tests
 * then look at section order, byte figures, rows inside and outside the user's folders, and which
 * rows can be selected. The tests share no state that changes, so they can run in any order.
 */
#include "viewmodels/SystemDataLayout.h"

#include "AppTestMain.h"
#include "TestItems.h"

#include <QTest>

using namespace sorvaline;
using namespace sorvaline::test;

namespace {

using Kind = SystemDataSection::Kind;

// Stands for the user's own folders. An item with a url below one of them goes to its section's
// inYourFiles, as "/home/u/Documents/big" does, while "/var/lib/x" stays in items.
const std::vector<std::filesystem::path> roots{"/home/u/Documents"};

// The show-only action is what sends the item to the needs section; where decides whether it
// counts. Outside roots its size adds to the section's bytes, inside them it is listed but left
// out of the sum.
ScanItem needsItem(const QString& id, std::int64_t size, const std::filesystem::path& where = "/var/lib/x")
{
    ScanItem item = makeItem(id, size, ActionKind::showOnly());
    item.urls = {where};
    return item;
}

// Differs from a plain makeItem item only in its action, so the tmutil command alone has to lead
// it to the Snapshots section.
ScanItem snapshot(const QString& id, std::int64_t size)
{
    return makeItem(id, size, ActionKind::command({QStringLiteral("tmutil"), QStringLiteral("deletelocalsnapshots"), id}));
}

// A bucket left out of the map is not the same as one given as 0: without an entry the section
// sums its own rows, with 0 it shows 0. The reserved field keeps its default unless a test sets it
// afterwards.
AccountingResult accountingWith(std::map<Bucket, std::int64_t> buckets, std::int64_t quarantine = 0,
                                 std::vector<NotShownReason> reasons = {})
{
    AccountingResult result;
    result.buckets = std::move(buckets);
    result.quarantine = quarantine;
    result.notShownReasons = std::move(reasons);
    return result;
}

std::vector<Kind> kinds(const SystemDataLayout& layout)
{
    std::vector<Kind> result;
    for (const auto& section : layout.sections)
        result.push_back(section.kind);
    return result;
}

QStringList ids(const std::vector<ScanItem>& items)
{
    QStringList result;
    for (const auto& item : items)
        result.append(item.id);
    return result;
}

} // namespace

class SystemDataLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void neitherReportNorAccountingHasNoSections()
    {
        QVERIFY(SystemDataLayout::build(std::nullopt, roots, std::nullopt).sections.empty());
        // A report without items is no different.
        QVERIFY(SystemDataLayout::build(reportOf({}), roots, std::nullopt).sections.empty());
    }

    void anAccountingAloneGivesSizedSectionsWithoutRows()
    {
        const auto accounting = accountingWith({{Bucket::safe, 10}, {Bucket::comesBack, 0}, {Bucket::yourCall, 3},
                                                {Bucket::needs, 0}, {Bucket::notShown, 0}},
                                               7, {NotShownReason::otherUsers});
        const auto layout = SystemDataLayout::build(std::nullopt, roots, accounting);
        // comesBack and needs are 0 and have no rows, so they get no section. notShown is 0 as
        // well but has a reason to tell, and its section stays. The 7 in quarantine is no bucket;
        // it makes a section of its own at the end.
        QCOMPARE(kinds(layout), (std::vector<Kind>{Bucket::safe, Bucket::yourCall, Bucket::notShown,
                                                   SystemDataSection::Quarantine{}}));
        QCOMPARE(layout.sections[0].bytes, std::optional<std::int64_t>(10));
        QVERIFY(layout.sections[0].items.empty());
        QCOMPARE(layout.sections[2].bytes, std::optional<std::int64_t>(0));
        QCOMPARE(layout.sections[2].reasons, std::vector<NotShownReason>{NotShownReason::otherUsers});
        QCOMPARE(layout.sections[3].bytes, std::optional<std::int64_t>(7));
        QVERIFY(SystemDataLayout::actionableItems(layout.sections).empty());
    }

    // The file system's reserve goes with the not-shown section only, which names it.
    void theNotShownSectionCarriesTheFileSystemsReserve()
    {
        auto accounting = accountingWith({{Bucket::safe, 10}, {Bucket::notShown, 5000}}, 0,
                                         {NotShownReason::fileSystemReserve, NotShownReason::overheadAndCopies});
        // Differs from the bucket's 5000, so a reserve that was passed on cannot be mistaken for
        // the section's own figure.
        accounting.reserved = 4000;
        const auto layout = SystemDataLayout::build(std::nullopt, roots, accounting);
        QCOMPARE(kinds(layout), (std::vector<Kind>{Bucket::safe, Bucket::notShown}));
        QCOMPARE(layout.sections[0].reserved, 0);
        QCOMPARE(layout.sections[1].reserved, 4000);
        QCOMPARE(layout.sections[1].reasons,
                 (std::vector<NotShownReason>{NotShownReason::fileSystemReserve, NotShownReason::overheadAndCopies}));
    }

    // The row a card's "Details" opens the page at: the first the page lists of the card's items, by
    // section in page order, then by size; none for items the page lists no row of.
    void theFirstRowOfSomeItemsIsTheOneThePageListsFirst()
    {
        const ScanItem small = recommended("small", 5);
        const ScanItem large = recommended("large", 9);
        // At 400 this is far larger than "large" at 9, but comesBack follows safe on the page, so
        // section order must beat size for "large" to win.
        const ScanItem module = makeItem("module", 400, ActionKind::removeRegenerable(comesBackPattern));
        QCOMPARE(SystemDataLayout::firstRowOf({module, small, large}), std::optional<QString>(QStringLiteral("large")));
        QCOMPARE(SystemDataLayout::firstRowOf({module}), std::optional<QString>(QStringLiteral("module")));
        // "mine" is under yourCall, which precedes Snapshots on the page, so it is the answer
        // although the snapshot is passed first.
        QCOMPARE(SystemDataLayout::firstRowOf({snapshot("snap", 1), makeItem("mine", 2)}),
                 std::optional<QString>(QStringLiteral("mine")));
        QCOMPARE(SystemDataLayout::firstRowOf({}), std::nullopt);
    }

    void aReportAloneCountsItsItemsInTheFixedOrder()
    {
        const ScanItem cache = recommended("cache", 5, QStringLiteral("g"));
        const ScanItem cacheAlt = recommended("cacheAlt", 9, QStringLiteral("g"));
        const ScanItem module = makeItem("module", 4, ActionKind::removeRegenerable(comesBackPattern));
        const ScanItem mine = makeItem("mine", 8);
        const ScanItem system = needsItem("system", 3);
        const ScanItem documents = needsItem("documents", 30, "/home/u/Documents/big");
        // No bucket claims this pattern id, so the item falls to needs even though its action is a
        // removal.
        const ScanItem orphan = makeItem("orphan", 2, ActionKind::removeRegenerable(QStringLiteral("no.such.pattern")));
        const ScanItem snap = snapshot("snap", 100);
        const auto layout =
            SystemDataLayout::build(reportOf({cache, cacheAlt, module, mine, system, documents, orphan, snap}), roots, std::nullopt);
        QCOMPARE(kinds(layout), (std::vector<Kind>{Bucket::safe, Bucket::comesBack, Bucket::yourCall, Bucket::needs,
                                                   SystemDataSection::Snapshots{}}));
        // Alternatives count once, at the largest.
        QCOMPARE(layout.sections[0].bytes, std::optional<std::int64_t>(9));
        QCOMPARE(ids(layout.sections[0].items), (QStringList{"cacheAlt", "cache"}));
        const auto& needs = layout.sections[3];
        QCOMPARE(ids(needs.items), (QStringList{"system", "orphan"}));
        QCOMPARE(ids(needs.inYourFiles), QStringList{"documents"});
        // system 3 + orphan 2 = 5; the 30 of "documents" is listed but not counted.
        QCOMPARE(needs.bytes, std::optional<std::int64_t>(5));
        // The snapshot is in no bucket and carries no byte count.
        QCOMPARE(ids(layout.sections[4].items), QStringList{"snap"});
        QCOMPARE(layout.sections[4].bytes, std::nullopt);
        // Both alternatives are offered although only the larger is counted, and the snapshot can
        // be selected although it has no figure. The needs rows are left out.
        QCOMPARE(ids(SystemDataLayout::actionableItems(layout.sections)),
                 (QStringList{"cacheAlt", "cache", "module", "mine", "snap"}));
    }

    // A cleanable row in the user's folders (Go's modules in ~/go) is listed apart from the figure's rows,
    // as the needs section lists the user's files, and stays selectable; the figure stays the accounting's.
    void aCleanableRowInTheUsersFoldersIsListedApartFromTheFigure()
    {
        const std::vector<std::filesystem::path> folders{"/home/u/go"};
        const ScanItem mine = makeItem("mine", 8);
        ScanItem modules = makeItem("modules", 50);
        modules.urls = {"/home/u/go/pkg/mod"};
        const auto alone = SystemDataLayout::build(reportOf({mine, modules}), folders, std::nullopt);
        QCOMPARE(kinds(alone), (std::vector<Kind>{Bucket::yourCall}));
        QCOMPARE(ids(alone.sections[0].items), QStringList{"mine"});
        QCOMPARE(ids(alone.sections[0].inYourFiles), QStringList{"modules"});
        // 8 and not 58: the 50 of "modules" stays out of the sum even without an accounting, so
        // both ways of getting the figure agree.
        QCOMPARE(alone.sections[0].bytes, std::optional<std::int64_t>(8));
        QCOMPARE(ids(SystemDataLayout::actionableItems(alone.sections)), (QStringList{"mine", "modules"}));
        const auto measured = SystemDataLayout::build(reportOf({mine, modules}), folders,
                                                      accountingWith({{Bucket::yourCall, 8}}));
        QCOMPARE(measured.sections[0].bytes, std::optional<std::int64_t>(8));
        QCOMPARE(ids(measured.sections[0].inYourFiles), QStringList{"modules"});
    }

    void theAccountingsBucketValueWinsAndItemsKeepAZeroSection()
    {
        const ScanItem mine = makeItem("mine", 8);
        // Locking leaves the item in its pattern's bucket, where its 6 still counts, but keeps it
        // out of actionableItems.
        const ScanItem locked = lockedItem(recommended("locked", 6), QStringLiteral("In use"));
        const ScanItem documents = needsItem("documents", 30, "/home/u/Documents/big");
        const auto layout = SystemDataLayout::build(reportOf({mine, locked, documents}), roots,
                                                    accountingWith({{Bucket::yourCall, 0}, {Bucket::needs, 40}}));
        QCOMPARE(kinds(layout), (std::vector<Kind>{Bucket::safe, Bucket::yourCall, Bucket::needs}));
        // A bucket absent from the accounting counts its rows.
        QCOMPARE(layout.sections[0].bytes, std::optional<std::int64_t>(6));
        // The accounting's 0 wins over the 8 of "mine". The section is kept because it has a row;
        // the same 0 without rows would drop it.
        QCOMPARE(layout.sections[1].bytes, std::optional<std::int64_t>(0));
        // The section's one item lies in the user's folders, so items is empty, and the 40 is the
        // accounting's figure, not the item's 30.
        QVERIFY(layout.sections[2].items.empty());
        QCOMPARE(layout.sections[2].bytes, std::optional<std::int64_t>(40));
        QCOMPARE(ids(SystemDataLayout::actionableItems(layout.sections)), QStringList{"mine"});
    }

    void equalSizesKeepTheReportsOrder()
    {
        // The sort has to be stable: b and d share size 2, a and c share size 1, and each pair
        // keeps its input order. Otherwise equal rows could change places from one build to the
        // next.
        const auto sorted = SystemDataLayout::sortedBySize({makeItem("a", 1), makeItem("b", 2), makeItem("c", 1), makeItem("d", 2)});
        QCOMPARE(ids(sorted), (QStringList{"b", "d", "a", "c"}));
    }

    void kindsHaveTheirTexts()
    {
        QCOMPARE(SystemDataSection::title(SystemDataSection::Snapshots{}), QStringLiteral("Local snapshots"));
        QCOMPARE(SystemDataSection::summary(SystemDataSection::Quarantine{}),
                 QStringLiteral("Items you removed that you can still restore."));
        QCOMPARE(SystemDataSection::title(SystemDataSection::Quarantine{}), QStringLiteral("In Quarantine"));
        // Only the presence of a bucket's title is checked, so its wording can change without
        // touching this test.
        QVERIFY(!SystemDataSection::title(Bucket::safe).isEmpty());
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the meta-object code would be missing at link time.
SORVALINE_APP_TEST_MAIN(SystemDataLayoutTest)
#include "SystemDataLayoutTest.moc"
