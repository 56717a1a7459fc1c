#pragma once
// The executor's checks before any action: from an item's action kind to a plan, and the refusals that
// come first. Pure: no disk, no processes.
#include "actions/ActionError.h"
#include "actions/ActionPlan.h"
#include "actions/ActionPreview.h"
#include "model/ActionKind.h"
#include "model/ScanItem.h"

#include <QSet>
#include <QString>

#include <expected>
#include <filesystem>
#include <vector>

namespace sorvaline {

class ActionExecutor {
public:
    // Every refusal is `locked`.
    static std::expected<ActionPlan, ActionError> plan(const ActionKind& kind,
                                                       const std::vector<std::filesystem::path>& dockerCandidates);

    // The alternative group when there is one, else the id: alternatives for the same files share it.
    static QString inFlightKey(const ScanItem& item);

    // The refusal checks in their order (lock, lock reason, plan, running action, confirmation); the first
    // that fails decides.
    static std::expected<ActionPlan, ActionError> check(const ScanItem& item, bool confirmed,
                                                        const QSet<QString>& inFlight,
                                                        const std::vector<std::filesystem::path>& dockerCandidates);

    // The checks with nothing running; never fails.
    static ActionPreview preview(const ScanItem& item, bool confirmed, const std::filesystem::path& home);
};

} // namespace sorvaline
