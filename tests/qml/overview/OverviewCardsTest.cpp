// What the overview's cards say: titles, status and note lines, trash, tone, the split's rows, the
// finished lines, the confirm side's lines and the spoken label; and the keyed list that holds them.
#include "AppTestMain.h"
#include "TestItems.h"
#include "viewmodels/CardLines.h"
#include "viewmodels/CardValues.h"
#include "viewmodels/CleanCardContent.h"
#include "viewmodels/OverviewCardsModel.h"
#include "vocabulary/DisplayTexts.h"
#include "texts/Copy.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace sorvaline;
using namespace sorvaline::test;

namespace {

// Builds small scan reports from sample items and checks the cards that come out of them. The
// first tests follow items through grouping, status, notes and tone. The next ones take the
// functions that turn a split, a phase or a confirm kind into text or QML values, and the last
// drives the keyed list model and counts its signals. The helpers make items that land in a chosen
// group, such as this irreversible tmutil command for the snapshots card. No state passes from one
// test to another.
ScanItem snapshot(const QString& id, std::int64_t size)
{
    ScanItem item = makeItem(id, size, ActionKind::command({QStringLiteral("/usr/bin/tmutil"), QStringLiteral("deletelocalsnapshots"), id}),
                             std::nullopt, SourceID::systemData);
    item.irreversible = true;
    return item;
}

// Shares its source with the snapshots. The show-only action is what sends it to the macNeeds card
// instead.
ScanItem needsItem(const QString& id, std::int64_t size)
{
    return makeItem(id, size, ActionKind::showOnly(), std::nullopt, SourceID::systemData);
}

// Works on its own copy, so the caller's item keeps its source. Moving an item to the logs source
// is enough to move it to the Logs card.
ScanItem inSource(ScanItem item, SourceID source)
{
    item.source = source;
    return item;
}

// The pointer leads into the caller's vector and holds only while that vector lives unchanged. A
// group without a card gives null.
const CleanCardContent* cardFor(const std::vector<CleanCardContent>& cards, CardGroup group)
{
    for (const CleanCardContent& card : cards) {
        if (card.key == CardKey::group(group))
            return &card;
    }
    return nullptr;
}

// Sets the purgeable amount alone and leaves the rest of the result at its defaults.
AccountingResult purgeable(std::int64_t bytes)
{
    AccountingResult result;
    result.purgeable = bytes;
    return result;
}

} // namespace

class OverviewCardsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cardsFollowTheGroupsThatHaveItems()
    {
        QVERIFY(CleanCardContent::overviewCards(reportOf({}), {}, std::nullopt).empty());
        // Two items of one group share a card, whose size is their sum: 10 + 5 = 15.
        const auto one = CleanCardContent::overviewCards(
            reportOf({inSource(recommended("a", 10), SourceID::logs), inSource(recommended("b", 5), SourceID::logs)}), {},
            std::nullopt);
        QCOMPARE(one.size(), std::size_t(1));
        QCOMPARE(one[0].key, CardKey::group(CardGroup::logs));
        QCOMPARE(one[0].title, QStringLiteral("Logs"));
        QCOMPARE(one[0].bytes, 15);
        QCOMPARE(one[0].items.size(), std::size_t(2));

        // The items are given in a different order from the one expected, which shows that cards
        // follow a fixed group order and not the report's. The snapshot has zero bytes and still
        // gets its card.
        const auto several = CleanCardContent::overviewCards(
            reportOf({needsItem("n", 4), inSource(recommended("l", 3), SourceID::logs), recommended("c", 2),
                      snapshot("s", 0)}),
            {}, std::nullopt);
        QStringList titles;
        for (const auto& card : several)
            titles << card.title;
        QCOMPARE(titles, (QStringList{"App caches", "Logs", "Local snapshots", "Your computer needs this"}));
    }

    void statusNoteTrashAndTone()
    {
        // One case per row: the items and accounting that go in, the group whose card is looked
        // at, and what that card should say. The name is printed when a check fails.
        struct Row {
            const char* name;
            std::vector<ScanItem> items;
            CardGroup group;
            std::optional<AccountingResult> accounting;
            QString status;
            std::optional<QString> note;
            bool showsTrash;
            Bucket tone;
            bool sizeUnknown;
        };
        // 30 bytes, so that it outweighs a safe item of 10 and ties with one of 30.
        const ScanItem comesBack = makeItem("cb", 30, ActionKind::removeRegenerable(comesBackPattern));
        // The comes-back status needs more bytes than the safe part: 30 against 10 gets it, 30
        // against 30 stays safe. A comes-back item of zero bytes reads as your call. Tone follows
        // the same comparison, but stays safe for your-call and locked cards. Snapshots hide their
        // unknown size, and their note gives the purgeable total only when there is a measurement.
        const std::vector<Row> rows{
            {"safe", {recommended("a", 10)}, CardGroup::appCaches, std::nullopt, Copy::bucketTitle(Bucket::safe),
             std::nullopt, true, Bucket::safe, false},
            {"comes back outweighs safe", {recommended("a", 10), comesBack}, CardGroup::appCaches, std::nullopt,
             Copy::comesBackOverTime(), std::nullopt, true, Bucket::comesBack, false},
            {"a tie is safe", {recommended("a", 30), comesBack}, CardGroup::appCaches, std::nullopt,
             Copy::bucketTitle(Bucket::safe), std::nullopt, true, Bucket::safe, false},
            {"empty comes-back is safe", {makeItem("z", 0, ActionKind::removeRegenerable(comesBackPattern))},
             CardGroup::appCaches, std::nullopt, Copy::bucketTitle(Bucket::yourCall), std::nullopt, false,
             Bucket::safe, false},
            {"only your call", {makeItem("q", 40)}, CardGroup::appCaches, std::nullopt,
             Copy::bucketTitle(Bucket::yourCall), std::nullopt, false, Bucket::safe, false},
            {"all locked with a note", {lockedItem(recommended("a", 10), QStringLiteral("Quit Slack first"))},
             CardGroup::appCaches, std::nullopt, QStringLiteral("Quit Slack first"), std::nullopt, false, Bucket::safe,
             false},
            {"snapshots of unknown size", {snapshot("s1", 0), snapshot("s2", 0), snapshot("s3", 0)},
             CardGroup::snapshots, purgeable(5'000'000'000), Copy::purgeableNote(),
             Copy::snapshotsPurgeableLine(3, 5'000'000'000), true, Bucket::safe, true},
            {"snapshots without a measurement", {snapshot("s1", 0)}, CardGroup::snapshots, std::nullopt,
             Copy::purgeableNote(), std::nullopt, true, Bucket::safe, true},
            {"what the Mac needs", {needsItem("n", 9)}, CardGroup::macNeeds, purgeable(1),
             Copy::bucketDetail(Bucket::needs), std::nullopt, false, Bucket::safe, false},
        };
        for (const Row& row : rows) {
            const auto cards = CleanCardContent::overviewCards(reportOf(row.items), {}, row.accounting);
            // Looked up by group and not by position, since a row says nothing about which other
            // cards its items produce.
            const CleanCardContent* card = cardFor(cards, row.group);
            // Has to come before the lines that read the card. A failed check returns from the
            // test, so a null card is not dereferenced and later rows are not run.
            QVERIFY2(card, row.name);
            QVERIFY2(card->status == row.status, row.name);
            QVERIFY2(card->note == row.note, row.name);
            QVERIFY2(card->showsTrash == row.showsTrash, row.name);
            QVERIFY2(card->tone == row.tone, row.name);
            QVERIFY2(card->sizeUnknown == row.sizeUnknown, row.name);
        }
    }

    // The second argument lists the user's folders. The item's path lies under /home/me/Documents,
    // and that changes the status from the plain bucket detail to the line about your folders.
    void partOfWhatTheMacNeedsInYourFolders()
    {
        ScanItem inHome = needsItem("n", 9);
        inHome.urls = {"/home/me/Documents/thing"};
        const auto cards = CleanCardContent::overviewCards(reportOf({inHome}), {"/home/me/Documents"}, std::nullopt);
        QCOMPARE(cards.at(0).status, Copy::partInYourFolders());
    }

    void inUseTitlesAndRows()
    {
        BucketSplit split;
        // The part in use is listed first on purpose, because the checks below expect it in the
        // last row with safe in front.
        split.bytes = {{SplitPart::inUse, 3}, {SplitPart::safe, 1}};
        // Swaps the names in the shared split and reads the last row's title, so each call sees
        // only the names it was given.
        const auto titleWith = [&](std::vector<QString> names) {
            split.inUseNames = std::move(names);
            return CardBucketRow::rowsForSplit(split).back().title;
        };
        QCOMPARE(titleWith({}), QStringLiteral("In use"));
        QCOMPARE(titleWith({"A"}), QStringLiteral("In use · A"));
        QCOMPARE(titleWith({"A", "B"}), QStringLiteral("In use · A, B"));
        // At most two names are spelled out and the others are counted, so three names end in +1.
        QCOMPARE(titleWith({"A", "B", "C"}), QStringLiteral("In use · A, B +1"));
        QCOMPARE(CardBucketRow::rowsForSplit(split).front(),
                 (CardBucketRow{SplitPart::safe, Copy::bucketTitle(Bucket::safe), 1}));
        // Shares of the total of 4 bytes, in row order: safe 1/4, in use 3/4.
        QCOMPARE(splitFractions(split), (std::vector<double>{0.25, 0.75}));
        // A split without parts has no total to divide by and gives an empty list.
        QVERIFY(splitFractions(BucketSplit{}).empty());
    }

    // The texts are written out here and not taken from Copy, so a change of wording has to be
    // made in this test too. A mixed finish gives both lines, cleaned before quarantined, and the
    // second argument adds the line about a partial removal at the end.
    void finishedLinesOverTheFinishes()
    {
        const QString cleaned = QStringLiteral("Cleaned · rebuilt by its app when needed");
        const QString quarantined = QStringLiteral("Moved to Quarantine · space returns in 7 days or with Empty Now");
        const QString partly = QStringLiteral("Part of this was removed. The rest could not be removed.");
        QCOMPARE(finishedLines(Finish::cleanedBytes(5), false), QStringList{cleaned});
        QCOMPARE(finishedLines(Finish::quarantinedBytes(5), false), QStringList{quarantined});
        QCOMPARE(finishedLines(Finish::mixed(1, 2), false), (QStringList{cleaned, quarantined}));
        QCOMPARE(finishedLines(Finish::cleanedBytes(5), true), (QStringList{cleaned, partly}));
        // Undo is offered for whatever can come back.
        QCOMPARE(CardValues::phase(CardPhase::finished(Finish::cleanedBytes(5), true)).value("undoable").toBool(), false);
        QCOMPARE(CardValues::phase(CardPhase::finished(Finish::mixed(1, 2), false)).value("undoable").toBool(), true);
    }

    // Idle and cleaning speak the title, the size and the parts. Failed and finished keep the
    // title and replace all the rest with their message.
    void accessibilityLabelsByPhase()
    {
        const auto cards = CleanCardContent::overviewCards(
            reportOf({inSource(recommended("a", 2'000'000'000), SourceID::logs)}), {}, std::nullopt);
        const CleanCardContent& card = cards.at(0);
        // The sizes go through formatByteCount, so the expected text follows its number format.
        // The amount appears twice, once for the card and once for its only part.
        const QString sized = QStringLiteral("Logs, ") + formatByteCount(2'000'000'000) + QStringLiteral(". ")
            + Copy::bucketTitle(Bucket::safe) + QStringLiteral(", ") + formatByteCount(2'000'000'000);
        QCOMPARE(cardAccessibilityLabel(card, CardPhase::idle()), sized);
        // Progress is not spoken: one of two done reads the same as idle.
        QCOMPARE(cardAccessibilityLabel(card, CardPhase::cleaning(1, 2)), sized);
        QCOMPARE(cardAccessibilityLabel(card, CardPhase::failed(QStringLiteral("Nope."))), QStringLiteral("Logs. Nope."));
        QCOMPARE(cardAccessibilityLabel(card, CardPhase::finished(Finish::quarantinedBytes(1), false)),
                 QStringLiteral("Logs. Moved to Quarantine · space returns in 7 days or with Empty Now"));
        // Without parts, the title and size alone.
        CleanCardContent bare = card;
        // Cleared on a copy, because card refers to the const list above.
        bare.split = {};
        QCOMPARE(cardAccessibilityLabel(bare, CardPhase::idle()), QStringLiteral("Logs, ") + formatByteCount(2'000'000'000));
    }

    // The flag says whether the card holds only snapshots. With it the password line takes the
    // place of the line about folders. A hold ends with the permanent warning, while a regular
    // confirm ends with the quarantine line if it has a second amount and the rebuilt line if not.
    void theConfirmSideNamesThePasswordOnlyForSnapshots()
    {
        const QString password = QStringLiteral("Removing a snapshot asks for your administrator password each time.");
        const QString permanent = QStringLiteral("This action does not go through Quarantine and cannot be undone.");
        QCOMPARE(backLines(ConfirmKind::hold(0), true), (QStringList{password, permanent}));
        QCOMPARE(backLines(ConfirmKind::hold(10), false), (QStringList{Copy::removesFromFolders(), permanent}));
        QCOMPARE(backLines(ConfirmKind::regular(10, 30), false),
                 (QStringList{Copy::removesFromFolders(), QStringLiteral("Moved to Quarantine for 7 days")}));
        QCOMPARE(backLines(ConfirmKind::regular(10), false),
                 (QStringList{Copy::removesFromFolders(), QStringLiteral("Rebuilt by its app when needed")}));
        QVERIFY(onlyLocalSnapshots({snapshot("a", 0), snapshot("b", 1)}));
        QVERIFY(!onlyLocalSnapshots({snapshot("a", 0), irreversibleCommand()}));
        // No items must not count as "all of them are snapshots", or an empty card would mention
        // the password.
        QVERIFY(!onlyLocalSnapshots({}));
    }

    // Apps and developer tools each have a section of their own. The six groups in the loop share
    // the system data section.
    void detailsOpenTheGroupsSection()
    {
        QCOMPARE(detailsSection(CardGroup::appsAndAI), SidebarSection::aiApps);
        QCOMPARE(detailsSection(CardGroup::developerTools), SidebarSection::developerAgents);
        for (CardGroup group : {CardGroup::appCaches, CardGroup::browserCaches, CardGroup::logs, CardGroup::tempFiles,
                                CardGroup::snapshots, CardGroup::macNeeds})
            QCOMPARE(detailsSection(group), SidebarSection::systemData);
    }

    // Keys cross into QML as text and plans as maps. Each has to come back equal, because the
    // actions a card sends are matched by what returns.
    void keysAndPlansSurviveTheTripThroughQml()
    {
        // Walks the whole list of groups, so a group added to it is checked here as well.
        for (CardGroup group : allCardGroups)
            QCOMPARE(CardValues::keyFromText(CardValues::keyText(CardKey::group(group))), CardKey::group(group));
        const CardKey tool = CardKey::source(SourceID::docker);
        QCOMPARE(CardValues::keyFromText(CardValues::keyText(tool)), tool);
        // Both halves of a key's text are checked: a known prefix with an unknown group fails, and
        // so does a group's name without its prefix.
        QCOMPARE(CardValues::keyFromText(QStringLiteral("group:nope")), std::nullopt);
        QCOMPARE(CardValues::keyFromText(QStringLiteral("logs")), std::nullopt);
        // The large amount does not fit in 32 bits, so a conversion that narrows it would show.
        // The others cover zero bytes and a missing second amount.
        for (const ConfirmKind& kind : {ConfirmKind::hold(0), ConfirmKind::regular(12'345'678'901, 7), ConfirmKind::regular(3)})
            QCOMPARE(CardValues::planFrom(CardValues::plan(kind)), kind);
        QCOMPARE(CardValues::planFrom(QVariantMap{{"kind", "other"}, {"bytes", 1}}), std::nullopt);
        // What is left is the total minus what is done, held at zero: 5 of 3 gives 0 and not -2,
        // while 1 of 3 gives 2.
        QCOMPARE(CardValues::phase(CardPhase::cleaning(5, 3)).value("toGo").toLongLong(), 0);
        QCOMPARE(CardValues::phase(CardPhase::cleaning(1, 3)).value("toGo").toLongLong(), 2);
    }

    // Setting a new list must reach it through row signals matched by key, not by a reset, so a
    // view can keep the cards that stay.
    void theListMovesRowsByKey()
    {
        OverviewCardsModel model;
        // Watches the model through the whole test and fails it if a signal and the rows disagree.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto card = [](const char* key, const char* title) {
            return OverviewCardsModel::Card{key, {{"title", title}}, {}, {}, false, {}};
        };
        model.setCards({card("a", "A"), card("b", "B"), card("c", "C")});
        // The spies start after the first list is set, so its inserted rows are not counted.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // From a, b, c to c, a, d: b is removed, c moves ahead of a, d is inserted, and a gets a
        // new title. That is one signal of each kind.
        model.setCards({card("c", "C"), card("a", "A2"), card("d", "D")});
        QCOMPARE(removed.size(), 1);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(changed.size(), 1);
        QStringList keys;
        for (const auto& c : model.cards())
            keys << c.key;
        QCOMPARE(keys, (QStringList{"c", "a", "d"}));
        QCOMPARE(model.data(model.index(1), OverviewCardsModel::ContentRole).toMap().value("title").toString(), "A2");
        // The same list again changes nothing.
        model.setCards({card("c", "C"), card("a", "A2"), card("d", "D")});
        // The spies keep their counts, so the totals from before must still stand: one change, and
        // 1 + 1 + 1 row signals.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(inserted.size() + removed.size() + moved.size(), 3);
    }

private:
    // Irreversible like a snapshot, but a docker command. It shows that being irreversible is not
    // enough for onlyLocalSnapshots.
    static ScanItem irreversibleCommand()
    {
        ScanItem item = makeItem("x", 1, ActionKind::command({QStringLiteral("/usr/bin/docker"), QStringLiteral("rmi")}));
        item.irreversible = true;
        return item;
    }
};

SORVALINE_APP_TEST_MAIN(OverviewCardsTest)
#include "OverviewCardsTest.moc"
