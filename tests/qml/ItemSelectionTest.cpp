/*
 * Checks the rules for selecting scan items and adding up their sizes. A selection is a set of ids
 * that is matched against a list of items, so the tests build small lists and compare the ids that
 * remain. Items sharing an alternativeGroup stand for one choice: a recommendation adds at most
 * one of them, and the byte total counts one of them.
 */
#include "vocabulary/ItemSelection.h"

#include <gtest/gtest.h>

namespace sorvaline {
namespace {

// The title is copied from it.id because the id parameter has already been moved from by then.
ScanItem item(QString id, std::int64_t size, ActionKind action)
{
    ScanItem it;
    it.id = std::move(id);
    it.title = it.id;
    it.size = size;
    it.action = std::move(action);
    return it;
}

const ActionKind safeAction = ActionKind::removeRegenerable(QStringLiteral("appCaches.thirdParty"));
const ActionKind comesBackAction = ActionKind::removeRegenerable(QStringLiteral("xcode.previews"));

// A command with no arguments, show-only and direct-delete items are all refused, and so is a
// quarantine item with either a locked safety level or a lock reason. An id that no item carries
// is dropped too. Selected items come back in the order of the list, not of the set.
TEST(ItemSelection, OnlyActionableItemsCanBeSelected)
{
    ScanItem locked = item("locked", 1, ActionKind::quarantine());
    locked.safety = SafetyLevel::locked;
    ScanItem reason = item("reason", 1, ActionKind::quarantine());
    reason.lockReason = QStringLiteral("In use.");
    const std::vector<ScanItem> items{
        item("q", 1, ActionKind::quarantine()), item("a", 1, ActionKind::archive()), item("r", 1, safeAction),
        item("c", 1, ActionKind::command({QStringLiteral("x")})), item("empty", 1, ActionKind::command({})),
        item("show", 1, ActionKind::showOnly()), item("direct", 1, ActionKind::directDelete()), locked, reason};
    QSet<QString> all;
    for (const ScanItem& it : items)
        all.insert(it.id);
    all.insert(QStringLiteral("elsewhere"));

    std::vector<QString> selected;
    for (const ScanItem& it : ItemSelection{all}.selectedItems(items))
        selected.push_back(it.id);
    EXPECT_EQ(selected, (std::vector<QString>{"q", "a", "r", "c"}));
    EXPECT_EQ(ItemSelection::keepingActionable(items, all), (QSet<QString>{"q", "a", "r", "c"}));
}

// Group h already has taken in the selection, so sibling is not added. Group g has none, so second
// with 9 bytes is preferred to first with 5. Plain has no group and is added by itself, while keep
// and yours, a quarantine and an archive, are left for the user to pick.
TEST(ItemSelection, RecommendedAddsSafeAndComesBackOncePerGroup)
{
    ScanItem first = item("first", 5, safeAction);
    first.alternativeGroup = QStringLiteral("g");
    ScanItem second = item("second", 9, comesBackAction);
    second.alternativeGroup = QStringLiteral("g");
    ScanItem taken = item("taken", 1, ActionKind::quarantine());
    taken.alternativeGroup = QStringLiteral("h");
    ScanItem sibling = item("sibling", 1, safeAction);
    sibling.alternativeGroup = QStringLiteral("h");
    const std::vector<ScanItem> items{item("keep", 1, ActionKind::quarantine()), first, second, taken, sibling,
                                      item("plain", 3, comesBackAction), item("yours", 3, ActionKind::archive())};

    EXPECT_EQ(ItemSelection{{QStringLiteral("taken")}}.selectRecommended(items).ids,
              (QSet<QString>{"taken", "second", "plain"}));
    // The larger member of a group wins. Already complete: nothing changes.
    const QSet<QString> done{"taken", "second", "plain"};
    EXPECT_EQ(ItemSelection{done}.selectRecommended(items).ids, done);
    EXPECT_TRUE(ItemSelection{}.selectRecommended({}).ids.isEmpty());
}

// Group g counts as its larger member, 9 rather than 5 + 9, and the 100 bytes of the show-only
// item are left out: 9 + 1 = 10.
TEST(ItemSizes, ActionableBytesCountsGroupsOnceAndSkipsShowOnly)
{
    ScanItem a = item("a", 5, ActionKind::quarantine());
    a.alternativeGroup = QStringLiteral("g");
    ScanItem b = item("b", 9, ActionKind::archive());
    b.alternativeGroup = QStringLiteral("g");
    EXPECT_EQ(actionableBytes({a, b, item("c", 100, ActionKind::showOnly()), item("d", 1, safeAction)}), 10);
    EXPECT_EQ(actionableBytes({}), 0);
}

} // namespace
} // namespace sorvaline
