/*
 * Splits scan items by worktree origin and supplies the title of each origin. The origin list is
 * the outer loop, so it sets the order of the groups, while items keep their input order within a
 * group.
 */
#include "viewmodels/OriginGroup.h"

#include "vocabulary/AppText.h"

namespace sorvaline {

std::vector<OriginGroup> OriginGroup::groups(SourceID source, const std::vector<ScanItem>& items)
{
    std::vector<OriginGroup> result;
    if (source != SourceID::worktrees)
        return result;
    for (const WorktreeOrigin origin : allWorktreeOrigins) {
        OriginGroup group{origin, {}};
        for (const ScanItem& item : items)
            if (item.origin.value_or(WorktreeOrigin::other) == origin)
                group.items.push_back(item);
        // Dropping origins without items keeps the rule that a group is never empty.
        if (!group.items.empty())
            result.push_back(std::move(group));
    }
    return result;
}

QString originTitle(WorktreeOrigin origin)
{
    switch (origin) {
    case WorktreeOrigin::claudeCode:
        return QStringLiteral("Claude Code");
    case WorktreeOrigin::codex:
        return QStringLiteral("Codex");
    case WorktreeOrigin::cursor:
        return QStringLiteral("Cursor");
    case WorktreeOrigin::other:
        // Only this title is translated; the tool names read the same in every language.
        return AppText::text(QStringLiteral("Other"));
    }
    return {};
}

} // namespace sorvaline
