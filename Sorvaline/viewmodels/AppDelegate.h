#pragma once
// Where the application meets the desktop's life cycle: it starts the services once launching has
// finished, keeps the tray item in step with monitoring, decides what closing the window means, defers
// quitting while a batch of actions runs, and brings the window back
// for the menus, the tray and notifications. It also carries the menu commands. GUI thread only.
#include "vocabulary/SidebarSection.h"

#include <QObject>
#include <QPointer>

// moc cannot parse the coroutine and concept headers; it needs none of them.
#ifndef Q_MOC_RUN
#include "async/OwnedTasks.h"
#include "monitor/AlertRoute.h"
#include "monitor/StatusItemController.h"
#include "viewmodels/UpdatesModel.h"
#include "viewmodels/AppModel.h"
#include <qcoro/qcorotask.h>
#include <functional>
#include <memory>
#endif

namespace sorvaline {

class AppDelegate : public QObject {
    Q_OBJECT
    Q_PROPERTY(sorvaline::AppModel* model READ modelObject CONSTANT)
    Q_PROPERTY(sorvaline::UpdatesModel* updates READ updatesObject CONSTANT)
    Q_PROPERTY(bool isQuitting READ isQuitting NOTIFY isQuittingChanged)
    // How many content sections the menu numbers, from 1.
    Q_PROPERTY(int sectionCommandCount READ sectionCommandCount CONSTANT)

public:
    struct Ports {
        // Shows, raises and activates the one window (creating it on first use).
        std::function<void()> showWindow;
        // Makes the tray item over the actions; its quit asks the delegate's deferred quit.
        std::function<std::unique_ptr<StatusItemPresenting>(StatusMenuActions, std::function<void()> requestQuit)>
            makeStatusItem;
        std::function<bool()> trayAvailable;
        // Shows the closed window again minimised, reachable from the task bar.
        std::function<void()> minimiseWindow;
        // Ends the event loop.
        std::function<void()> quit;
    };

    AppDelegate(AppModel* model, UpdatesModel* updates, Ports ports, QObject* parent = nullptr);

    AppModel& model() const { return *model_; }
    UpdatesModel& updates() const { return *updates_; }
    bool hasStatusItem() const { return statusItem_ != nullptr; }
    StatusItemPresenting* statusItem() const { return statusItem_.get(); }
    bool isQuitting() const { return quitting_; }

    // After launching finished: the tray item, then the services.
    void finishLaunching();
    void syncStatusItem();
    // The launch sequence, then the updater, which waits for a running onboarding to finish.
    void startServices();
    Q_INVOKABLE void showMainWindow();
    void openRoute(const AlertRoute& route);

    // The window was closed: with monitoring on the application stays, behind its tray item or, with
    // no tray, minimised; otherwise it quits (through the deferred quit).
    Q_INVOKABLE void windowClosed();
    // Quits at once, or when the running batch of actions has ended. Never refused; asking again while
    // waiting changes nothing.
    Q_INVOKABLE void requestQuit();
    void willTerminate();

    // Menu commands.
    Q_INVOKABLE void scanCommand();
    // `position` counts the content sections from 1, as the shortcuts do.
    Q_INVOKABLE void showSectionCommand(int position);
    Q_INVOKABLE void settingsCommand();
    Q_INVOKABLE void whatsNewCommand();
    Q_INVOKABLE void supportCommand(int kind);
    Q_INVOKABLE void checkForUpdatesCommand();
    Q_INVOKABLE QString sectionTitle(int position) const;
    static int sectionCommandCount() { return int(SidebarSections::contentSections.size()); }
    Q_INVOKABLE QString whatsNewTitle() const;
    Q_INVOKABLE QString updatesTitle() const;
    Q_INVOKABLE QString text(const QString& key) const;

    AppModel* modelObject() const { return model_; }
    UpdatesModel* updatesObject() const { return updates_; }

Q_SIGNALS:
    void isQuittingChanged();

private:
    void showSection(SidebarSection section);
    QCoro::Task<> quitAfterBatch();

    AppModel* model_;
    UpdatesModel* updates_;
    Ports ports_;
    std::unique_ptr<StatusItemPresenting> statusItem_;
    bool quitting_ = false;
    // Last: its tasks stop before the rest of this object goes.
    OwnedTasks tasks_;
};

} // namespace sorvaline
