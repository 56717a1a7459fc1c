/*
 * Creates the updater on the first start of a configured build and passes a check on only while
 * the command is enabled.
 */
#include "services/UpdatesModel.h"

#include "shell/AppText.h"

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
    started_ = true;
    Q_EMIT startedChanged();
    QPointer<UpdatesModel> self(this);
    updater_->start([self](bool value) {
        if (self)
            self->setCanCheck(value);
    });
}

void UpdatesModel::setCanCheck(bool value)
{
    if (canCheck_ == value)
        return;
    // Read before canCheck_ changes, since commandEnabled is computed from it; the signal goes out
    // only if the result differs.
    const bool wasEnabled = commandEnabled();
    canCheck_ = value;
    Q_EMIT canCheckChanged();
    if (wasEnabled != commandEnabled())
        Q_EMIT commandEnabledChanged();
}

void UpdatesModel::checkForUpdates()
{
    // commandEnabled needs started_, which is set only after updater_ is assigned, so an earlier
    // call does nothing.
    if (commandEnabled())
        updater_->checkForUpdates();
}

} // namespace sorvaline
