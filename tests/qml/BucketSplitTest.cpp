/*
 * Checks how scan items are summed into the parts of a split. fromItems counts one member per
 * alternative group, places each item by its action and lock, and sets aside as unbucketed what
 * has no part. parts() lists the positive sums in part order, total() adds up everything, and
 * merged() joins several splits. The helpers build items that differ only in what a test is about.
 */
#include "viewmodels/BucketSplit.h"

#include "texts/CopyCommandLine.h"

#include <gtest/gtest.h>

namespace sorvaline {
namespace {

// The id doubles as the title, and fields not set here keep ScanItem's defaults.
ScanItem item(QString id, std::int64_t size, ActionKind action, SourceID source = SourceID::appCaches)
{
    ScanItem it;
    it.id = std::move(id);
    it.source = source;
    it.title = it.id;
    it.size = size;
    it.action = std::move(action);
    return it;
}

// Takes and returns the item by value, so it can wrap item() directly inside a list.
ScanItem locked(ScanItem it)
{
    it.safety = SafetyLevel::locked;
    return it;
}

ScanItem grouped(ScanItem it, QString group)
{
    it.alternativeGroup = std::move(group);
    return it;
}

// These two share a kind and differ only in the key, which alone sends one to safe and the other
// to comesBack.
const ActionKind safeAction = ActionKind::removeRegenerable(QStringLiteral("appCaches.thirdParty"));
const ActionKind comesBackAction = ActionKind::removeRegenerable(QStringLiteral("xcode.previews"));
// A command that falls into no bucket: unlocked it is counted as unbucketed, locked as in use.
const ActionKind snapshot = ActionKind::command({QStringLiteral("/usr/bin/tmutil"), QStringLiteral("deletelocalsnapshots"), QStringLiteral("x")});

TEST(BucketSplit, EmptyListIsTheEmptySplit)
{
    const BucketSplit split = BucketSplit::fromItems({});
    EXPECT_EQ(split, BucketSplit{});
    EXPECT_TRUE(split.parts().empty());
    EXPECT_EQ(split.total(), 0);
}

TEST(BucketSplit, EachItemCountsInItsPart)
{
    const BucketSplit split = BucketSplit::fromItems({
        item("a", 10, safeAction),
        item("b", 20, comesBackAction),
        item("c", 30, ActionKind::quarantine()),
        item("d", 40, ActionKind::showOnly()),
        item("e", 5, safeAction),
    });
    // The two safe items add up, 10 + 5 = 15. They have no alternative group, so both count.
    const std::map<SplitPart, std::int64_t> expected{
        {SplitPart::safe, 15}, {SplitPart::comesBack, 20}, {SplitPart::yourCall, 30}, {SplitPart::needs, 40}};
    EXPECT_EQ(split.bytes, expected);
    EXPECT_EQ(split.unbucketed, 0);
    EXPECT_EQ(split.total(), 105);
}

TEST(BucketSplit, LockedItemsAreInUseUnlessTheyAreNeeded)
{
    const BucketSplit split = BucketSplit::fromItems({
        locked(item("needed", 7, ActionKind::showOnly(), SourceID::systemData)),
        locked(item("snap", 11, snapshot, SourceID::systemData)),
        locked(item("q1", 3, ActionKind::quarantine(), SourceID::claudeCode)),
        locked(item("q2", 4, ActionKind::quarantine(), SourceID::claudeCode)),
        locked(item("empty", 0, ActionKind::quarantine(), SourceID::docker)),
    });
    // A locked show-only item stays in needs with its 7 bytes; the lock moves only the others, 11
    // + 3 + 4 = 18. The locked snapshot is therefore in use and leaves unbucketed at 0.
    EXPECT_EQ(split.bytes.at(SplitPart::needs), 7);
    EXPECT_EQ(split.bytes.at(SplitPart::inUse), 18);
    EXPECT_EQ(split.unbucketed, 0);
    // One name per source, none for a needed or empty item.
    EXPECT_EQ(split.inUseNames,
              (std::vector<QString>{Copy::sourceTitle(SourceID::systemData), Copy::sourceTitle(SourceID::claudeCode)}));
}

TEST(BucketSplit, AnUnlockedItemWithoutBucketIsOnlyUnbucketed)
{
    const BucketSplit split = BucketSplit::fromItems({item("snap", 100, snapshot), item("a", 10, safeAction)});
    EXPECT_EQ(split.unbucketed, 100);
    EXPECT_EQ(split.parts(), (std::vector<std::pair<SplitPart, std::int64_t>>{{SplitPart::safe, 10}}));
    // The total takes in the 100 unbucketed bytes that parts() leaves out: 100 + 10.
    EXPECT_EQ(split.total(), 110);
}

TEST(BucketSplit, ALockedZeroSizedItemAloneLeavesNoEntryAndNoName)
{
    const BucketSplit split = BucketSplit::fromItems({locked(item("z", 0, ActionKind::quarantine()))});
    // Not even a zero entry may appear, since splits are compared by their whole map and an extra
    // key would make them unequal.
    EXPECT_TRUE(split.bytes.empty());
    EXPECT_TRUE(split.inUseNames.empty());
}

// Two members tie at 9 and the earlier one wins. Their actions lead to different parts, so the
// sums show which was kept: taking second9 would give safe 9 + 2 = 11 and no yourCall.
TEST(BucketSplit, AnAlternativeGroupCountsOnceByItsFirstLargestMember)
{
    const std::vector<ScanItem> items{
        grouped(item("small", 5, ActionKind::quarantine()), "g"),
        grouped(item("first9", 9, ActionKind::archive()), "g"),
        grouped(item("second9", 9, safeAction), "g"),
        grouped(item("other", 2, safeAction), "h"),
    };
    const std::vector<ScanItem> kept = largestPerAlternativeGroup(items);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].id, "first9");
    EXPECT_EQ(kept[1].id, "other");

    const BucketSplit split = BucketSplit::fromItems(items);
    const std::map<SplitPart, std::int64_t> expected{{SplitPart::yourCall, 9}, {SplitPart::safe, 2}};
    EXPECT_EQ(split.bytes, expected);
}

TEST(BucketSplit, MergingAddsBytesAndKeepsNamesOnce)
{
    BucketSplit a;
    // The explicit zero for inUse has to survive the merge, as the expected map shows; merging
    // does not drop empty entries.
    a.bytes = {{SplitPart::safe, 10}, {SplitPart::inUse, 0}};
    a.inUseNames = {"Docker", "Xcode"};
    a.unbucketed = 1;
    BucketSplit b;
    b.bytes = {{SplitPart::safe, 5}, {SplitPart::needs, 3}};
    b.inUseNames = {"Codex", "Docker"};
    b.unbucketed = 2;

    const BucketSplit sum = BucketSplit::merged({a, b});
    const std::map<SplitPart, std::int64_t> expected{{SplitPart::safe, 15}, {SplitPart::inUse, 0}, {SplitPart::needs, 3}};
    EXPECT_EQ(sum.bytes, expected);
    // Names keep the order in which they first appear: Docker and Xcode from the first split, then
    // Codex, while the second Docker is skipped.
    EXPECT_EQ(sum.inUseNames, (std::vector<QString>{"Docker", "Xcode", "Codex"}));
    EXPECT_EQ(sum.unbucketed, 3);
    // Merging nothing gives the empty split.
    EXPECT_EQ(BucketSplit::merged({}), BucketSplit{});
}

TEST(BucketSplit, PartsAreInPartOrderAndTotalCountsEverything)
{
    BucketSplit split;
    // Zero and negative sums are both present, to tell parts() and total() apart.
    split.bytes = {{SplitPart::inUse, 5}, {SplitPart::safe, 10}, {SplitPart::needs, -4}, {SplitPart::yourCall, 0}};
    split.unbucketed = 100;
    EXPECT_EQ(split.parts(),
              (std::vector<std::pair<SplitPart, std::int64_t>>{{SplitPart::safe, 10}, {SplitPart::inUse, 5}}));
    // The negative sum counts here although parts() hides it: 5 + 10 - 4 + 0 + 100 = 111.
    EXPECT_EQ(split.total(), 111);
}

} // namespace
} // namespace sorvaline
