/*
 * Turns desktop events and menu commands into calls on the app model and the updater, and reaches
 * the desktop itself only through the functions in ports_. finishLaunching puts up the tray item
 * before the launch sequence runs. Section commands and alert routes set the navigator first and
 * then bring up the window. A quit from the tray item or from a closed window goes through
 * requestQuit, which sets quitting_ once and lets willTerminate run before ports_.quit.
 */
#include "viewmodels/AppDelegate.h"

#include "services/AppDisplayName.h"
#include "vocabulary/AppText.h"

namespace sorvaline {

AppDelegate::AppDelegate(AppModel* model, UpdatesModel* updates, Ports ports, QObject* parent)
    : QObject(parent), model_(model), updates_(updates), ports_(std::move(ports))
{
    // Both become children, which QObject's destructor deletes after this class's members are
    // gone, so tasks_ has stopped before either model disappears.
    model_->setParent(this);
    updates_->setParent(this);
}

void AppDelegate::finishLaunching()
{
    syncStatusItem();
    startServices();
}

void AppDelegate::syncStatusItem()
{
    // A preference with no stored value counts as monitoring off.
    const bool monitoring = model_->preferences().boolValue(PreferenceKey::monitoringEnabled).value_or(false);
    if (!monitoring) {
        if (statusItem_) {
            statusItem_->remove();
            statusItem_.reset();
        }
        return;
    }
    // An item already present is kept, so repeated calls never put up a second one.
    if (statusItem_ || !ports_.makeStatusItem)
        return;
    // The closures belong to the tray item and hold guarded pointers: once the target is destroyed
    // they do nothing, and the state closure returns a default StatusMenuState.
    const QPointer<AppDelegate> self(this);
    StatusMenuActions actions;
    actions.state = [model = QPointer<AppModel>(model_)] { return model ? model->statusMenuState() : StatusMenuState{}; };
    actions.now = [] { return QDateTime::currentDateTimeUtc(); };
    actions.checkNow = [model = QPointer<AppModel>(model_)] {
        if (model && model->parts().checkNow)
            model->parts().checkNow();
    };
    actions.open = [self](const AlertRoute& route) {
        if (self)
            self->openRoute(route);
    };
    actions.openWindow = [self] {
        if (self)
            self->showMainWindow();
    };
    statusItem_ = ports_.makeStatusItem(std::move(actions), [self] {
        if (self)
            self->requestQuit();
    });
}

void AppDelegate::startServices()
{
    // Must precede the onboarding check below: launch() is what starts the onboarding, so asking
    // earlier would miss it and start the updater at once.
    model_->launch();
    // No update check may begin while the first-launch onboarding is on screen.
    if (!model_->onboardingActive()) {
        updates_->start();
        return;
    }
    if (model_->parts().afterOnboarding)
        model_->parts().afterOnboarding([updates = QPointer<UpdatesModel>(updates_)] {
            if (updates)
                updates->start();
        });
}

void AppDelegate::showMainWindow()
{
    if (ports_.showWindow)
        ports_.showWindow();
}

void AppDelegate::openRoute(const AlertRoute& route)
{
    model_->navigator().show(route.source, route.itemID, route.screen, model_->scan().developerMode());
    showMainWindow();
}

void AppDelegate::windowClosed()
{
    const bool monitoring = model_->preferences().boolValue(PreferenceKey::monitoringEnabled).value_or(false);
    // An unset port counts as no tray.
    const bool tray = ports_.trayAvailable && ports_.trayAvailable();
    switch (windowCloseOutcome(monitoring, tray)) {
    // The window is already closed at this point, so hiding needs no further step.
    case WindowCloseOutcome::hide:
        return;
    case WindowCloseOutcome::minimise:
        if (ports_.minimiseWindow)
            ports_.minimiseWindow();
        return;
    case WindowCloseOutcome::quit:
        requestQuit();
        return;
    }
}

void AppDelegate::requestQuit()
{
    // The flag is set before the signal goes out, so a handler that calls requestQuit again
    // returns here and ports_.quit is not called twice.
    if (quitting_)
        return;
    quitting_ = true;
    Q_EMIT isQuittingChanged();
    if (!model_->actions().isRunning()) {
        willTerminate();
        if (ports_.quit)
            ports_.quit();
        return;
    }
    tasks_.start(quitAfterBatch(), "quitting after the running batch");
}

// Monitoring keeps going while the batch runs; it is stopped only after the wait, just before the
// event loop is told to end.
QCoro::Task<> AppDelegate::quitAfterBatch()
{
    auto waiting = tasks_.guard(model_->actions().waitForBatch());
    co_await waiting;
    willTerminate();
    if (ports_.quit)
        ports_.quit();
}

void AppDelegate::willTerminate()
{
    if (model_->parts().stopMonitoring)
        model_->parts().stopMonitoring();
}

void AppDelegate::scanCommand()
{
    // Asked again when the command arrives, so it does nothing during onboarding, a running scan
    // or a busy action.
    if (model_->canStartScan())
        model_->scan().startScan();
}

void AppDelegate::showSection(SidebarSection section)
{
    model_->navigator().show(std::nullopt, std::nullopt, section, model_->scan().developerMode());
    showMainWindow();
}

void AppDelegate::showSectionCommand(int position)
{
    const auto& sections = SidebarSections::contentSections;
    // Position 1 is index 0. With four sections, 4 opens index 3, while 0 and 5 do nothing.
    if (position < 1 || position > int(sections.size()))
        return;
    showSection(sections[std::size_t(position - 1)]);
}

void AppDelegate::settingsCommand()
{
    showSection(SidebarSection::settings);
}

void AppDelegate::whatsNewCommand()
{
    showMainWindow();
    model_->showWhatsNewFromMenu();
}

void AppDelegate::supportCommand(int kind)
{
    model_->writeToSupport(kind);
    // The fallback sheet lives in the window: bring it up when no mail application took the message.
    if (model_->hasMailFallback())
        showMainWindow();
}

void AppDelegate::checkForUpdatesCommand()
{
    if (updates_->commandEnabled())
        updates_->checkForUpdates();
}

// Uses the same numbering as showSectionCommand, so a title and its command agree; a position out
// of range gives an empty string.
QString AppDelegate::sectionTitle(int position) const
{
    const auto& sections = SidebarSections::contentSections;
    if (position < 1 || position > int(sections.size()))
        return {};
    return title(sections[std::size_t(position - 1)]);
}

QString AppDelegate::whatsNewTitle() const
{
    return AppText::text(QStringLiteral("What\u2019s New in %@"), {appDisplayName()});
}

QString AppDelegate::updatesTitle() const
{
    return UpdatesModel::menuTitle();
}

QString AppDelegate::text(const QString& key) const
{
    return AppText::text(key);
}

} // namespace sorvaline
