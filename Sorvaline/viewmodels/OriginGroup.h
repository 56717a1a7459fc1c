#pragma once
// Worktree items split by the tool that made them, in the tools' fixed order.
#include "model/ScanItem.h"
#include "model/SourceID.h"
#include "model/WorktreeOrigin.h"

#include <QString>

#include <vector>

namespace sorvaline {

struct OriginGroup {
    WorktreeOrigin origin = WorktreeOrigin::other;
    std::vector<ScanItem> items; // never empty, in the order given

    // None for any source but worktrees; an item without an origin counts as "other".
    static std::vector<OriginGroup> groups(SourceID source, const std::vector<ScanItem>& items);

    bool operator==(const OriginGroup&) const = default;
};

QString originTitle(WorktreeOrigin origin);

} // namespace sorvaline
