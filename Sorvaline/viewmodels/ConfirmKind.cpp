/*
 * Decides how a set of items is confirmed, from whether something in it is irreversible and
 * whether something can be restored.
 */
#include "viewmodels/ConfirmKind.h"

#include "vocabulary/ItemSelection.h"

#include <algorithm>

namespace sorvaline {

namespace {

// The restore window of the quarantine, in days.
constexpr int quarantineUndoDays = 7;

// Both words may stand anywhere among the arguments; a worktree item with another command does not
// count.
bool isWorktreeRemoval(const ScanItem& item)
{
    const auto* command = item.action.get<ActionKind::Command>();
    return item.source == SourceID::worktrees && command && !command->arguments.isEmpty()
        && command->arguments.contains(QStringLiteral("worktree")) && command->arguments.contains(QStringLiteral("remove"));
}

} // namespace

ConfirmKind ConfirmKind::forItems(const std::vector<ScanItem>& items)
{
    const std::int64_t bytes = actionableBytes(items);
    // Checked first, because one irreversible item outweighs all the restorable ones.
    if (std::any_of(items.begin(), items.end(), [](const ScanItem& item) { return item.irreversible; }))
        return hold(bytes);
    // One restorable item is enough for the undo days; an empty list gives a regular confirm
    // without them.
    const bool restorable = std::any_of(items.begin(), items.end(), [](const ScanItem& item) {
        return item.action.is<ActionKind::Quarantine>() || item.action.is<ActionKind::Archive>() || isWorktreeRemoval(item);
    });
    return regular(bytes, restorable ? std::optional<int>(quarantineUndoDays) : std::nullopt);
}

} // namespace sorvaline
