/*
 * Decides whether an item's action may go ahead, without running it. The action kind is turned
 * into a plan, the plan passes through the item's locks, the running keys and the confirmation,
 * and the preview reduces the result to refused, allowed or needing an administrator. These
 * functions are static and hold no state: the caller supplies the running keys and the accepted
 * Docker programs.
 */
#include "actions/ActionExecutor.h"

#include "model/RegenerableCatalog.h"
#include "system/ToolLocator.h"
#include "texts/CopyActions.h"

namespace sorvaline {

std::expected<ActionPlan, ActionError> ActionExecutor::plan(const ActionKind& kind,
                                                            const std::vector<std::filesystem::path>& dockerCandidates)
{
    if (const auto* command = kind.get<ActionKind::Command>()) {
        if (command->arguments.isEmpty())
            return std::unexpected(ActionError::locked(Copy::noActionForItem()));
        auto parsed = ActionCommand::parse(command->arguments, dockerCandidates);
        if (!parsed)
            return std::unexpected(ActionError::locked(Copy::commandNotRun()));
        return ActionPlan{ActionPlan::Command{std::move(*parsed)}};
    }
    if (const auto* regenerable = kind.get<ActionKind::RemoveRegenerable>()) {
        // The item carries only the pattern's ID; one that the catalog does not know is refused
        // here, before anything is removed.
        auto pattern = RegenerableCatalog::pattern(regenerable->patternID);
        if (!pattern)
            return std::unexpected(ActionError::locked(Copy::noActionForItem()));
        return ActionPlan{ActionPlan::RemoveRegenerable{std::move(*pattern)}};
    }
    if (kind.is<ActionKind::Quarantine>())
        return ActionPlan{ActionPlan::Quarantine{}};
    if (kind.is<ActionKind::Archive>())
        return ActionPlan{ActionPlan::Archive{}};
    if (kind.is<ActionKind::ShowOnly>())
        return std::unexpected(ActionError::locked(Copy::shownForInformation()));
    return std::unexpected(ActionError::locked(Copy::noActionForItem()));
}

QString ActionExecutor::inFlightKey(const ScanItem& item)
{
    return item.alternativeGroup.value_or(item.id);
}

std::expected<ActionPlan, ActionError> ActionExecutor::check(const ScanItem& item, bool confirmed,
                                                             const QSet<QString>& inFlight,
                                                             const std::vector<std::filesystem::path>& dockerCandidates)
{
    if (item.safety == SafetyLevel::locked)
        return std::unexpected(ActionError::locked(item.lockReason.value_or(Copy::itemLockedNothingChanged())));
    // A lock reason refuses the item by itself, even when its safety level is not locked.
    if (item.lockReason)
        return std::unexpected(ActionError::locked(*item.lockReason));
    auto planned = plan(item.action, dockerCandidates);
    if (!planned)
        return planned;
    if (inFlight.contains(inFlightKey(item)))
        return std::unexpected(ActionError::locked(Copy::actionItemAlreadyRunning()));
    // Being last, this refusal means that every other check has passed and only the confirmation
    // is lacking.
    if (item.irreversible && !confirmed)
        return std::unexpected(ActionError::irreversibleNotConfirmed());
    return planned;
}

ActionPreview ActionExecutor::preview(const ScanItem& item, bool confirmed, const std::filesystem::path& home)
{
    // The empty set means that a preview never reports an action already running, even while one
    // is.
    const auto planned = check(item, confirmed, {}, ToolLocator::dockerCandidates(home));
    if (!planned)
        return ActionPreview::refused(planned.error());
    const auto* command = planned->get<ActionPlan::Command>();
    // Deleting a snapshot is the one command that runCommand sends through the administrator
    // runner.
    if (command && command->command.is<ActionCommand::DeleteSnapshot>())
        return ActionPreview::needsAdministrator();
    return ActionPreview::allowed();
}

} // namespace sorvaline
