/*
 * Moves a card from phase to phase without touching anything outside its arguments. An event that
 * does not fit the current phase returns that phase unchanged, so late or repeated events do no
 * harm to the state. A finished run's summary is condensed here into one of three outcomes.
 */
#include "viewmodels/CardPhase.h"

#include "vocabulary/AppText.h"

#include <algorithm>

namespace sorvaline {

QString changedSinceScanText()
{
    return AppText::text(QStringLiteral("Changed since the scan. Nothing was removed."));
}

namespace {

// Quarantined and archived bytes both count as restorable. With 0 restorable bytes the result is
// cleaned, even when nothing was removed.
Finish finishOf(const ActionSummary& summary)
{
    const std::int64_t restorable = summary.quarantined + summary.archived;
    const std::int64_t removed = summary.deleted;
    if (restorable > 0 && removed > 0)
        return Finish::mixed(removed, restorable);
    if (restorable > 0)
        return Finish::quarantinedBytes(restorable);
    return Finish::cleanedBytes(removed);
}

} // namespace

CardPhase CardPhase::reduce(const CardPhase& phase, const CardEvent& event, const ConfirmKind& plan)
{
    using E = CardEvent;
    const bool idle = phase.is<Idle>();
    const bool lifted = phase.is<Lifted>();
    const bool confirming = phase.is<Confirming>();
    const bool failed = phase.is<Failed>();
    const auto* cleaning = phase.get<Cleaning>();
    const auto* finished = phase.get<Finished>();

    if (std::holds_alternative<E::Trash>(event.value)) {
        // Trash works in two steps: the first lifts the card, the second, on a lifted card, asks
        // for confirmation with the plan.
        if (idle || failed)
            return CardPhase::lifted();
        if (lifted)
            return CardPhase::confirming(plan);
    } else if (std::holds_alternative<E::Confirm>(event.value)) {
        // The plan's bytes become the fixed total that progress counts towards.
        if (confirming)
            return CardPhase::cleaning(0, plan.bytes);
    } else if (std::holds_alternative<E::Cancel>(event.value)) {
        // Cleaning is left out: a running card cannot be cancelled through this function.
        if (lifted || confirming || finished || failed)
            return CardPhase::idle();
    } else if (std::holds_alternative<E::Stale>(event.value)) {
        if (lifted || confirming || cleaning)
            return CardPhase::failed(changedSinceScanText());
    } else if (std::holds_alternative<E::Undone>(event.value)) {
        if (finished && finished->finish.canUndo())
            return CardPhase::idle();
    } else if (const auto* progress = std::get_if<E::Progress>(&event.value)) {
        // Progress never runs backwards or past the total: at 90 of 100, a step of 20 gives 100
        // and a step of -5 leaves 90.
        if (cleaning)
            return CardPhase::cleaning(std::min(cleaning->done + std::max<std::int64_t>(progress->bytes, 0), cleaning->total),
                                       cleaning->total);
    } else if (const auto* done = std::get_if<E::Finish>(&event.value)) {
        // A single failed item is enough to mark the finish incomplete.
        if (cleaning)
            return CardPhase::finished(finishOf(done->summary), done->summary.failed > 0);
    } else if (const auto* failure = std::get_if<E::Fail>(&event.value)) {
        if (lifted || confirming || cleaning)
            return CardPhase::failed(failure->message);
    }
    return phase;
}

} // namespace sorvaline
