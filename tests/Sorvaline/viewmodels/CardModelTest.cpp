/*
 * Checks the rules that turn scan items and action outcomes into what a card shows and offers.
 * Items are first sorted into groups and summed, then filtered down to those a card may clean, and
 * their confirmation is chosen from the resulting list. Once an action has run, its outcome is
 * split into freed parts and, where something can be restored, an undo record that carries the
 * matching parts. The small builders at the top set just the fields these rules read, and sizes
 * are picked so that the item's figure and the outcome's figure can be told apart.
 */
#include "viewmodels/CardSummary.h"
#include "viewmodels/CardUndoRecord.h"
#include "viewmodels/ConfirmKind.h"
#include "viewmodels/FreedPart.h"

#include "TestItems.h"

#include <QTest>

using namespace sorvaline;
using namespace sorvaline::test;

namespace {

// Keeps the order of the items, so a comparison of the ids checks both which items were chosen and
// how they are arranged.
QStringList idsOf(const std::vector<ScanItem>& items)
{
    QStringList ids;
    for (const ScanItem& item : items)
        ids << item.id;
    return ids;
}

// Works on its own copy and replaces the whole path list, so an item passed by name keeps its
// paths.
ScanItem at(ScanItem item, std::vector<std::filesystem::path> urls)
{
    item.urls = std::move(urls);
    return item;
}

// Has the same systemData source as the show-only items used for macNeeds further down. What sets
// it apart is the tmutil command, so grouping cannot go by the source alone.
ScanItem snapshot(const QString& id)
{
    return makeItem(id, 5, ActionKind::command({"/usr/bin/tmutil", "deletelocalsnapshots", "2024-05-01-101010"}),
                    std::nullopt, SourceID::systemData);
}

// Every call makes a new id, so a test that compares an entry later has to hold on to the one it
// passed in.
QuarantineEntry quarantineEntry(std::int64_t bytes)
{
    QuarantineEntry entry;
    entry.id = QUuid::createUuid();
    entry.bytes = bytes;
    return entry;
}

// The size given is what the archive takes up afterwards. The freed amount is the item's size
// minus this.
ArchiveEntry archiveEntry(std::int64_t after)
{
    ArchiveEntry entry;
    entry.id = QUuid::createUuid();
    entry.bytesAfter = after;
    return entry;
}

// Passing nullopt stands for a worktree from which nothing was kept, so no quarantine entry exists
// to restore.
ActionOutcome worktreeRemoved(std::optional<QuarantineEntry> kept)
{
    return {ActionOutcome::WorktreeRemoved{std::move(kept), {}}};
}

} // namespace

class CardModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countedBytesCountsAGroupOnce()
    {
        // The two items in group "g" count once, as 9 and not as 14. With the 3 of the ungrouped
        // item that makes 12.
        QCOMPARE(countedBytes({makeItem("a", 5, ActionKind::quarantine(), "g"),
                               makeItem("b", 9, ActionKind::quarantine(), "g"), makeItem("c", 3)}),
                 std::int64_t(12));
        QCOMPARE(countedBytes({}), std::int64_t(0));
    }

    void pathComponentsFoldPrivateAndCase()
    {
        // The leading /private is dropped before var, because macOS reaches the same folder
        // through /var. Before Users it is a real part of the path and stays.
        QCOMPARE(comparablePathComponents("/private/var/folders/x"), QStringList({"/", "var", "folders", "x"}));
        QCOMPARE(comparablePathComponents("/private/Users/x"), QStringList({"/", "private", "users", "x"}));
        // The prefix is matched with its exact case before folding, so the capital form is
        // lower-cased but not removed.
        QCOMPARE(comparablePathComponents("/PRIVATE/var"), QStringList({"/", "private", "var"}));
        // Decomposed and precomposed forms compare equal.
        QCOMPARE(comparablePathComponents("/Users/Ame\u0301lie"), comparablePathComponents("/users/am\u00e9lie"));

        // Root and path differ in case on purpose. The match goes by whole components: the root
        // itself counts as inside, while Documents2 does not, although it begins with the same
        // letters. An empty root list matches nothing.
        const std::vector<std::filesystem::path> roots{"/Users/Me/Documents"};
        QVERIFY(isUnderYourFiles(at(makeItem("a", 1), {"/users/me/documents/Report.pdf"}), roots));
        QVERIFY(isUnderYourFiles(at(makeItem("a", 1), {"/Users/Me/Documents"}), roots));
        QVERIFY(!isUnderYourFiles(at(makeItem("a", 1), {"/Users/Me/Documents2"}), roots));
        QVERIFY(!isUnderYourFiles(makeItem("a", 1), roots));
        QVERIFY(!isUnderYourFiles(at(makeItem("a", 1), {"/x"}), {}));
    }

    void groupMembership()
    {
        QCOMPARE(cardGroupForItem(snapshot("s")), CardGroup::snapshots);
        // Show-only decides before the source does: this item comes from appCaches yet lands in
        // macNeeds. The quarantine items below are sorted by their source.
        QCOMPARE(cardGroupForItem(makeItem("n", 1, ActionKind::showOnly(), std::nullopt, SourceID::appCaches)),
                 CardGroup::macNeeds);
        QCOMPARE(cardGroupForItem(makeItem("w", 1, ActionKind::quarantine(), std::nullopt, SourceID::worktrees)),
                 CardGroup::developerTools);
        QCOMPARE(cardGroupForItem(makeItem("c", 1, ActionKind::quarantine(), std::nullopt, SourceID::cursor)),
                 CardGroup::appsAndAI);
        QCOMPARE(cardGroupForItem(makeItem("l", 1, ActionKind::quarantine(), std::nullopt, SourceID::logs)),
                 CardGroup::logs);
    }

    void macNeedsSummaryLeavesOutYourFilesButStillSaysSo()
    {
        // Lies under the folder passed as a root, so its 10 bytes are left out of the list and the
        // total, and it shows up just as the partlyInYourFiles flag.
        const ScanItem mine = at(makeItem("m", 10, ActionKind::showOnly(), std::nullopt, SourceID::systemData),
                                 {"/Users/me/Movies/x"});
        const ScanItem system = makeItem("s", 20, ActionKind::showOnly(), std::nullopt, SourceID::systemData);
        // Three candidates for the lock note: this one is locked with a reason, the next is larger
        // but has no reason, and the last has a reason but is not locked. Only the first
        // qualifies, so size alone does not decide.
        ScanItem lockedBig = lockedItem(makeItem("l1", 30, ActionKind::showOnly(), std::nullopt, SourceID::systemData),
                                        QStringLiteral("big"));
        ScanItem lockedNoReason = lockedItem(makeItem("l2", 99, ActionKind::showOnly(), std::nullopt, SourceID::systemData));
        ScanItem unlockedWithReason = makeItem("u", 500, ActionKind::showOnly(), std::nullopt, SourceID::systemData);
        unlockedWithReason.lockReason = QStringLiteral("ignored");
        const CardSummary summary = CardSummary::build(
            CardGroup::macNeeds, {mine, system, lockedBig, lockedNoReason, unlockedWithReason}, {"/Users/me/Movies"});
        QCOMPARE(idsOf(summary.counted), QStringList({"s", "l1", "l2", "u"}));
        QVERIFY(summary.partlyInYourFiles);
        QCOMPARE(summary.lockNote, std::optional<QString>("big"));
        // 649 in total. The 10 bytes in the user's folder would have made it 659.
        QCOMPARE(summary.totalBytes, std::int64_t(20 + 30 + 99 + 500));

        const CardSummary empty = CardSummary::build(CardGroup::logs, {}, {});
        QCOMPARE(empty.totalBytes, std::int64_t(0));
        QVERIFY(!empty.partlyInYourFiles && !empty.lockNote);
    }

    void forReportBuildsGroupsInCardOrder()
    {
        // The items arrive as logs, app caches, snapshots and come back in card order. Groups
        // without items get no summary, hence three results.
        const auto summaries = CardSummary::forReport(
            reportOf({makeItem("l", 1, ActionKind::quarantine(), std::nullopt, SourceID::logs),
                      makeItem("a", 1, ActionKind::quarantine(), std::nullopt, SourceID::appCaches), snapshot("s")}),
            {});
        QCOMPARE(int(summaries.size()), 3);
        QCOMPARE(summaries[0].group, CardGroup::appCaches);
        QCOMPARE(summaries[1].group, CardGroup::logs);
        QCOMPARE(summaries[2].group, CardGroup::snapshots);
    }

    void cleanableItemsByKey()
    {
        // One item for each way of being kept or dropped: recommended, snapshot, plain, direct
        // delete, and recommended but locked.
        const std::vector<ScanItem> items{recommended("r", 1), snapshot("s"), makeItem("q", 1),
                                          makeItem("d", 1, ActionKind::directDelete()), lockedItem(recommended("l", 1))};
        QCOMPARE(idsOf(cleanableItems(items, CardKey::group(CardGroup::snapshots))), QStringList({"s"}));
        // This group takes the recommended item and leaves the plain "q" out, whereas the
        // snapshots card accepts "s" although it was not built as recommended.
        QCOMPARE(idsOf(cleanableItems(items, CardKey::group(CardGroup::appCaches))), QStringList({"r"}));
        // A source key does not filter by source: the snapshot comes from systemData and still
        // passes. The caller therefore has to hand in that source's items. The direct delete and
        // the locked item are dropped.
        QCOMPARE(idsOf(cleanableItems(items, CardKey::source(SourceID::appCaches))), QStringList({"r", "s", "q"}));
    }

    void confirmKindForItems()
    {
        // A single irreversible item turns the whole plan into a hold. The 7 is the sum of 3 and 4
        // bytes and has nothing to do with the second argument 7 in the regular plans below.
        ScanItem irreversible = makeItem("i", 4, ActionKind::command({"rm"}));
        irreversible.irreversible = true;
        QCOMPARE(ConfirmKind::forItems({makeItem("q", 3), irreversible}), ConfirmKind::hold(7));
        QCOMPARE(ConfirmKind::forItems({recommended("r", 2), makeItem("a", 1, ActionKind::archive())}),
                 ConfirmKind::regular(3, 7));
        // Source, size and action type stay the same, so the command arguments alone make the
        // difference: remove carries the second value, prune does not.
        const auto worktree = [](QStringList arguments) {
            return makeItem("w", 5, ActionKind::command(arguments), std::nullopt, SourceID::worktrees);
        };
        QCOMPARE(ConfirmKind::forItems({worktree({"git", "worktree", "remove", "x"})}), ConfirmKind::regular(5, 7));
        QCOMPARE(ConfirmKind::forItems({worktree({"git", "worktree", "prune"})}), ConfirmKind::regular(5));
        // The 9 bytes of a show-only item are not counted, since nothing will be done to it. The
        // plan equals that of an empty list.
        QCOMPARE(ConfirmKind::forItems({makeItem("s", 9, ActionKind::showOnly())}), ConfirmKind::regular(0));
        QCOMPARE(ConfirmKind::forItems({}), ConfirmKind::regular(0));
        // The second value takes part in equality. If it did not, the remove and prune checks
        // above could not tell the two plans apart.
        QVERIFY(ConfirmKind::regular(5, 7) != ConfirmKind::regular(5));
    }

    void freedPartsOfEachOutcome()
    {
        const ScanItem item = makeItem("i", 100);
        using P = FreedPart;
        const auto disk = FreedDestination::disk;
        const auto quarantine = FreedDestination::quarantine;
        // The entry says 1 byte, but the part uses the item's 100. The last field is true for
        // parts from quarantine or archive and false for deletions.
        QCOMPARE(P::fromOutcome({ActionOutcome::Quarantined{quarantineEntry(1)}}, item),
                 std::vector<P>({{100, quarantine, true}}));
        // Archiving frees the difference, 100 - 30 = 70. An archive of 120 would give -20, so it
        // yields no part at all.
        QCOMPARE(P::fromOutcome({ActionOutcome::Archived{archiveEntry(30)}}, item), std::vector<P>({{70, disk, true}}));
        QCOMPARE(P::fromOutcome({ActionOutcome::Archived{archiveEntry(120)}}, item), std::vector<P>{});
        QCOMPARE(P::fromOutcome({ActionOutcome::Deleted{0}}, item), std::vector<P>{});
        QCOMPARE(P::fromOutcome({ActionOutcome::Deleted{55}}, item), std::vector<P>({{55, disk, false}}));
        QCOMPARE(P::fromOutcome({ActionOutcome::CommandRan{}}, item), std::vector<P>({{100, disk, false}}));
        // The kept 40 bytes go to quarantine and the remaining 60 are freed on disk.
        QCOMPARE(P::fromOutcome(worktreeRemoved(quarantineEntry(40)), item),
                 std::vector<P>({{40, quarantine, true}, {60, disk, false}}));
        // The kept size is capped at the item's 100. That leaves 0 for the disk, and a part of
        // zero bytes is omitted, as with Deleted above.
        QCOMPARE(P::fromOutcome(worktreeRemoved(quarantineEntry(250)), item), std::vector<P>({{100, quarantine, true}}));
        QCOMPARE(P::fromOutcome(worktreeRemoved(std::nullopt), item), std::vector<P>({{100, disk, false}}));
    }

    void undoRecordsOnlyForRestorableOutcomes()
    {
        const ScanItem item = recommended("i", 100);
        const QuarantineEntry kept = quarantineEntry(40);
        // The record holds the 40 quarantined bytes alone. The other 60 were removed for good, so
        // an undo must not claim them back. The bucket comes from the item.
        const auto records = CardUndoRecord::fromOutcome(worktreeRemoved(kept), item);
        QCOMPARE(int(records.size()), 1);
        QCOMPARE(std::get<QuarantineEntry>(records[0].source), kept);
        QCOMPARE(records[0].bucket, std::optional<Bucket>(Bucket::safe));
        QCOMPARE(records[0].parts, std::vector<FreedPart>({{40, FreedDestination::quarantine, true}}));

        // An archive bigger than the item frees nothing but can still be restored.
        const auto archived = CardUndoRecord::fromOutcome({ActionOutcome::Archived{archiveEntry(120)}}, item);
        QCOMPARE(int(archived.size()), 1);
        QVERIFY(archived[0].isArchive() && archived[0].parts.empty());

        // These three outcomes leave no entry behind to restore from, so they produce no record.
        QVERIFY(CardUndoRecord::fromOutcome(worktreeRemoved(std::nullopt), item).empty());
        QVERIFY(CardUndoRecord::fromOutcome({ActionOutcome::Deleted{5}}, item).empty());
        QVERIFY(CardUndoRecord::fromOutcome({ActionOutcome::CommandRan{}}, item).empty());
    }
};

QTEST_GUILESS_MAIN(CardModelTest)
#include "CardModelTest.moc"
