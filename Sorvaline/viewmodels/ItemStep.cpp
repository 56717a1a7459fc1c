/*
 * Sorts an action's result into one of four kinds, from which the row's status and the freed parts
 * are then derived. Errors are tested from the special to the general, and whatever matches no
 * special case is a plain failure.
 */
#include "viewmodels/ItemStep.h"

#include "texts/Copy.h"
#include "texts/CopyActions.h"
#include "viewmodels/ApplyMessages.h"

namespace sorvaline {

namespace {

const ActionError* actionErrorOf(const ActionFailure& failure, ActionError::Kind kind)
{
    const auto* error = std::get_if<ActionError>(&failure);
    return error && error->kind == kind ? error : nullptr;
}

bool isItemChangedSinceScan(const ActionFailure& failure)
{
    const ActionError* error = actionErrorOf(failure, ActionError::Kind::locked);
    // The kind alone is not enough, so the reason's text is compared too; the refusal must carry
    // exactly this Copy sentence to be recognised.
    return error && error->reason == Copy::itemChangedSinceScan();
}

} // namespace

ItemStep ItemStep::from(const std::expected<ActionOutcome, ActionFailure>& result, ChangedRefusal changed)
{
    ItemStep step;
    if (result) {
        step.kind = Kind::tookEffect;
        step.outcome = *result;
        return step;
    }
    const ActionFailure& failure = result.error();
    // Under asAnyFailure this test is skipped, and the refusal ends as a plain failure with its
    // own message.
    if (changed == ChangedRefusal::asChanged && isItemChangedSinceScan(failure)) {
        step.kind = Kind::changedSinceScan;
        step.sentence = ApplyText::changedNothingRemoved();
    } else if (const ActionError* partial = actionErrorOf(failure, ActionError::Kind::partiallyRemoved)) {
        step.kind = Kind::partiallyRemoved;
        step.removedBytes = partial->bytes;
        step.sentence = actionErrorMessage(failure);
    } else if (const ActionError* notLogged = actionErrorOf(failure, ActionError::Kind::logFailed);
               notLogged && notLogged->outcome) {
        // The error carries an outcome, so the action was done and only the log entry is lacking.
        // A log failure without an outcome falls through to the plain failure.
        step.kind = Kind::tookEffect;
        step.outcome = *notLogged->outcome;
        step.logged = false;
    } else {
        step.kind = Kind::failed;
        step.sentence = actionErrorMessage(failure);
        const ActionError* kept = actionErrorOf(failure, ActionError::Kind::keptByDocker);
        step.changedSomething = kept && kept->tagsRemoved;
    }
    return step;
}

RowStatus ItemStep::rowStatus() const
{
    // Reading the outcome relies on from, which sets it whenever it chooses tookEffect; a step
    // built by hand must do the same.
    if (kind == Kind::tookEffect)
        return RowStatus::done(outcomeMessage(*outcome),
                               logged ? std::nullopt : std::optional<QString>(ApplyText::notRecordedInLog()));
    return RowStatus::failed(sentence);
}

std::vector<FreedPart> ItemStep::freedParts(const ScanItem& item) const
{
    switch (kind) {
    case Kind::tookEffect:
        return FreedPart::fromOutcome(*outcome, item);
    case Kind::partiallyRemoved:
        // Removed bytes count as gone for good; zero bytes give an empty list.
        return FreedPart::droppingEmpty({{removedBytes, FreedDestination::disk, false}});
    case Kind::changedSinceScan:
    case Kind::failed:
        break;
    }
    return {};
}

} // namespace sorvaline
