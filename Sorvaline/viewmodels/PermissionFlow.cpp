/*
 * Works out the permission state from the probe and the stored skip, and announces it through
 * setState only when it differs. The state stays unknown until refresh or skip is called.
 */
#include "viewmodels/PermissionFlow.h"

#include "vocabulary/AppText.h"

namespace sorvaline {

PermissionFlow::PermissionFlow(std::function<bool()> probe, PreferenceStoring& preferences, QObject* parent)
    : QObject(parent)
    , probe_(std::move(probe))
    , preferences_(preferences)
{
}

void PermissionFlow::refresh()
{
    // The probe goes first, so access granted later replaces a skipped state at the next refresh.
    if (probe_())
        setState(State::granted);
    else if (preferences_.boolValue(PreferenceKey::permissionsSkipped).value_or(false))
        setState(State::skipped);
    else
        setState(State::needsDecision);
}

void PermissionFlow::skip()
{
    // A failed write still lets the user go on this launch; the next launch asks again.
    (void)preferences_.set(PreferenceKey::permissionsSkipped, true);
    setState(State::skipped);
}

QString PermissionFlow::restrictionMessage()
{
    // Translated once, on first use, and then kept for the whole run.
    static const QString message =
        AppText::text(QStringLiteral("Full Disk Access is off: some folders could not be counted."));
    return message;
}

void PermissionFlow::setState(State state)
{
    if (state_ == state)
        return;
    state_ = state;
    Q_EMIT stateChanged();
}

} // namespace sorvaline
