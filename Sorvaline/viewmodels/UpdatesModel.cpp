/*
 * Turns the updater's two callbacks, readiness and outcome, into model state and signals only real
 * changes. A check needs start to have run first, since the command depends on a set-up
 * configuration, a started updater and its readiness together. Starting a check or dismissing
 * clears the stored outcome, and the updater's callback fills it again.
 */
#include "viewmodels/UpdatesModel.h"

#include "vocabulary/AppText.h"

namespace sorvaline {

UpdatesModel::UpdatesModel(UpdaterConfiguration configuration, UpdaterFactory makeUpdater, QObject* parent)
    : QObject(parent), configuration_(std::move(configuration)), makeUpdater_(std::move(makeUpdater))
{
}

QString UpdatesModel::menuTitle()
{
    static const QString title = AppText::text(QStringLiteral("Check for Updates\u2026"));
    return title;
}

void UpdatesModel::start()
{
    if (!configuration_.isConfigured() || updater_)
        return;
    updater_ = makeUpdater_();
    // Set before the updater starts, so a readiness callback arriving during that call already
    // changes commandEnabled and gets signalled.
    started_ = true;
    Q_EMIT startedChanged();
    QPointer<UpdatesModel> self(this);
    updater_->start(
        [self](bool value) {
            if (self)
                self->setCanCheck(value);
        },
        [self](const UpdateCheckOutcome& outcome) {
            if (self)
                self->setOutcome(outcome);
        });
}

void UpdatesModel::setCanCheck(bool value)
{
    if (canCheck_ == value)
        return;
    const bool wasEnabled = commandEnabled();
    canCheck_ = value;
    Q_EMIT canCheckChanged();
    if (wasEnabled != commandEnabled())
        Q_EMIT commandEnabledChanged();
}

void UpdatesModel::checkForUpdates()
{
    if (!commandEnabled())
        return;
    // A new check replaces what the last one said.
    setOutcome(std::nullopt);
    updater_->checkForUpdates();
}

void UpdatesModel::dismissOutcome()
{
    setOutcome(std::nullopt);
}

void UpdatesModel::setOutcome(std::optional<UpdateCheckOutcome> outcome)
{
    if (outcome_ == outcome)
        return;
    outcome_ = std::move(outcome);
    Q_EMIT outcomeChanged();
}

} // namespace sorvaline
