#include "program/RunProgram.h"

#include "DesignSystem.h"
#include "viewmodels/WindowState.h"
#include "model/ProductIdentity.h"
#include "program/SmokeRun.h"
#include "services/AppBundle.h"
#include "services/LiveUpdater.h"
#include "monitor/StatusItemController.h"
#include "services/UpdaterConfiguration.h"
#include "viewmodels/UpdatesModel.h"
#include "services/linux/DesktopUrlOpener.h"
#include "services/linux/FreedesktopNotifications.h"
#include "services/linux/LinuxClockEvents.h"
#include "services/linux/SingleInstanceGuard.h"
#include "viewmodels/AppDelegate.h"
#include "services/AppDisplayName.h"
#include "vocabulary/AppEnvironment.h"
#include "shell/LiveAppModel.h"
#include "shell/LiveMonitoring.h"
#include "services/UserDefaultsPreferences.h"
#include "viewmodels/SettingsViewModel.h"

#include <QApplication>
#include <QClipboard>
#include <QCommandLineParser>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QThreadPool>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>
#include <sys/socket.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(SorvalinePlugin)

namespace {

Q_LOGGING_CATEGORY(programLog, "sorvaline.program")

int terminationPipe[2] = {-1, -1};

// Only an async-signal-safe write: the event loop reads the byte and quits the deferred way.
void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(terminationPipe[1], &byte, 1);
}

bool watchTermination()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationPipe) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0;
}

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// Whether the arguments or the environment choose Qt's platform; then Qt, not the display variables,
// decides where the window goes.
bool platformChosen(int argc, char** argv)
{
    if (isSet("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    return false;
}

QtMessageHandler handlerBeforeStart = nullptr;

// What Qt says while it looks for a display, held until it is known whether one answered: when none
// does, its lines ("could not connect to display", "Could not load the Qt platform plugin") would only
// stand before the program's own sentence and say less. When Qt fails for another reason (a platform it
// has no plugin for), they are its explanation and go on.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QByteArray file;
    QByteArray function;
    int line;
    QString text;
};
std::mutex heldMutex;
std::vector<HeldMessage> heldMessages;

// Hands the held messages on, in order, as they would have gone at once.
void passOnHeldMessages()
{
    std::vector<HeldMessage> held;
    {
        const std::lock_guard lock(heldMutex);
        held.swap(heldMessages);
    }
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(message.file.isEmpty() ? nullptr : message.file.constData(), message.line,
                                         message.function.isEmpty() ? nullptr : message.function.constData(),
                                         message.category.constData());
        handlerBeforeStart(message.type, context, message.text);
    }
}

// Whether Qt's platform said it could not reach its display: X's connection or Wayland's failed.
bool heldMessagesSayNoDisplayAnswered()
{
    const std::lock_guard lock(heldMutex);
    return std::any_of(heldMessages.begin(), heldMessages.end(), [](const HeldMessage& message) {
        return message.text.contains(QLatin1String("could not connect to display"))
            || message.text.contains(QLatin1String("Failed to create wl_display"));
    });
}

// Qt ends the process through abort() when no platform plugin starts, with advice to reinstall even
// when it is only the display that does not answer: then the user is told what is missing instead. Any
// other reason is Qt's to explain. Either way a script sees an ordinary failure.
void noDisplayOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        const std::lock_guard lock(heldMutex);
        heldMessages.push_back({type, QByteArray(context.category), QByteArray(context.file),
                                QByteArray(context.function), context.line, message});
        return;
    }
    if (!message.contains(QLatin1String("no Qt platform plugin could be initialized"))) {
        passOnHeldMessages();
        handlerBeforeStart(type, context, message);
        return;
    }
    if (!heldMessagesSayNoDisplayAnswered()) {
        passOnHeldMessages();
        handlerBeforeStart(type, context, message);
        std::fflush(stderr);
        std::_Exit(1);
    }
    const auto value = [](const char* name) {
        const char* set = std::getenv(name);
        return set ? set : "";
    };
    std::fprintf(stderr,
                 "Sorvaline needs a desktop: no display was found that answers (DISPLAY=\"%s\", "
                 "WAYLAND_DISPLAY=\"%s\", QT_QPA_PLATFORM=\"%s\"), so there is nowhere to open its window.\n",
                 value("DISPLAY"), value("WAYLAND_DISPLAY"), value("QT_QPA_PLATFORM"));
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

namespace sorvaline {

int runProgram(int argc, char** argv, const std::function<void(QQuickWindow&)>& onWindowShown)
{
    QApplication::setApplicationName(sorvaline::ProductIdentity::appName);
    QApplication::setOrganizationDomain(QStringLiteral("marrowfield.com"));
    QApplication::setDesktopFileName(sorvaline::ProductIdentity::bundleIdentifier);

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption smokeOption(
        QStringLiteral("smoke-test"),
        QStringLiteral("Checks the program under a virtual display: waits for the first scan, opens every section, "
                       "saves a picture of each into <folder> and quits."),
        QStringLiteral("folder"));
    parser.addOption(smokeOption);

    const bool smoke = [&] {
        for (int i = 1; i < argc; ++i)
            if (QByteArray(argv[i]).startsWith("--smoke-test"))
                return true;
        return false;
    }();
    if (smoke) {
        // The virtual display has no GPU; the picture must come from the software renderer.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        sorvaline::SmokeRun::installMessageHandler();
    }

    if (!platformChosen(argc, argv) && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "Sorvaline needs a desktop: no display was found (neither DISPLAY nor WAYLAND_DISPLAY "
                             "is set), so there is nowhere to open its window.\n");
        return 1;
    }
    handlerBeforeStart = qInstallMessageHandler(noDisplayOnFatal);
    QApplication app(argc, argv);
    qInstallMessageHandler(handlerBeforeStart);
    passOnHeldMessages();
    parser.process(app);
    app.setApplicationDisplayName(sorvaline::appDisplayName());
    // The delegate decides what closing the window means.
    app.setQuitOnLastWindowClosed(false);

    sorvaline::SingleInstanceGuard guard;
    if (guard.claim() == sorvaline::SingleInstanceGuard::Claim::forwarded)
        return 0;

    if (!watchTermination())
        qCWarning(programLog) << "SIGTERM will end the program at once";

    QThreadPool pool;
    const sorvaline::AppEnvironment environment = sorvaline::AppEnvironment::live();
    auto preferences = std::make_shared<sorvaline::UserDefaultsPreferences>();
    const auto opener = std::make_shared<sorvaline::DesktopUrlOpener>(environment.actionShell, nullptr, &pool);

    sorvaline::FreedesktopNotifications notifications(QDBusConnection::sessionBus(), sorvaline::appDisplayName());
    sorvaline::LinuxClockEvents clockEvents;

    sorvaline::LiveAppModelOptions options;
    options.notifications = &notifications;
    options.clockEvents = &clockEvents;
    options.pool = &pool;
    options.openURL = [opener](const QUrl& url) { return opener->openURLIfHandled(url); };
    options.copy = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    sorvaline::AppModel* model = sorvaline::makeLiveAppModel(environment, preferences, std::move(options));

    const auto updaterConfiguration = sorvaline::UpdaterConfiguration::make(
        sorvaline::AppBundle::main(), [](const QString& why) { qCWarning(programLog).noquote() << why; });
    const QString runningVersion = sorvaline::AppBundle::main().info.value(QStringLiteral("CFBundleShortVersionString")).toString();
    auto* updates = new sorvaline::UpdatesModel(updaterConfiguration, [updaterConfiguration, runningVersion]()
                                                    -> std::unique_ptr<sorvaline::UpdaterDriving> {
        if (!updaterConfiguration.configured)
            return nullptr;
        return std::make_unique<sorvaline::LiveUpdater>(
            *updaterConfiguration.configured, runningVersion,
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    });

    QPointer<QQuickWindow> window;
    sorvaline::AppDelegate::Ports ports;
    ports.showWindow = [&window] {
        if (!window)
            return;
        // A window left minimised (closed with no tray) comes back at its size.
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->requestActivate();
    };
    ports.makeStatusItem = [model](sorvaline::StatusMenuActions actions, std::function<void()> requestQuit)
        -> std::unique_ptr<sorvaline::StatusItemPresenting> {
        auto item = std::make_unique<sorvaline::StatusItemController>(std::move(actions), std::move(requestQuit));
        // The menu follows the state it shows: a new report, a check starting or ending, new alerts.
        auto* controller = item.get();
        const auto rebuild = [controller] { controller->rebuildMenu(); };
        QObject::connect(&model->scan(), &sorvaline::ScanViewModel::reportChanged, controller, rebuild);
        if (auto* monitoring = model->findChild<sorvaline::LiveMonitoring*>()) {
            QObject::connect(&monitoring->check(), &sorvaline::DailyCheck::isRunningChanged, controller, rebuild);
            QObject::connect(&monitoring->check(), &sorvaline::DailyCheck::currentChanged, controller, rebuild);
        }
        return item;
    };
    ports.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    ports.minimiseWindow = [&window] {
        if (window)
            window->showMinimized();
    };
    ports.quit = [] { QCoreApplication::quit(); };
    sorvaline::AppDelegate delegate(model, updates, std::move(ports));
    sorvaline::WindowState windowState(model);
    // Turning monitoring on or off in the settings brings the tray item and the daily check in step.
    if (sorvaline::SettingsViewModel* settings = model->settingsObject())
        settings->onMonitoringChange = [&delegate, model](bool) {
            delegate.syncStatusItem();
            if (model->parts().scheduleNext)
                model->parts().scheduleNext();
        };

    QQmlApplicationEngine engine;
    sorvaline::installDesignSystem(engine);
    engine.setInitialProperties({{QStringLiteral("delegate"), QVariant::fromValue<QObject*>(&delegate)},
                                 {QStringLiteral("windowState"), QVariant::fromValue<QObject*>(&windowState)}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Sorvaline/window/MainWindow.qml")));
    if (engine.rootObjects().isEmpty()) {
        std::fprintf(stderr, "sorvaline: the window could not be built\n");
        return 1;
    }
    window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());

    QObject::connect(&guard, &sorvaline::SingleInstanceGuard::showRequested, &delegate,
                     &sorvaline::AppDelegate::showMainWindow);
    QSocketNotifier termination(terminationPipe[0], QSocketNotifier::Read);
    QObject::connect(&termination, &QSocketNotifier::activated, &delegate, [&delegate] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(terminationPipe[0], &byte, 1);
        delegate.requestQuit();
    });
    // Coming back to the application re-checks access and starts the first scan when none ran yet.
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, model, [model](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            model->scanIfReady();
    });
    // A notification the user opens leads to the place its alert points to.
    if (auto* monitoring = model->findChild<sorvaline::LiveMonitoring*>())
        monitoring->notifier().onOpen = [&delegate](const sorvaline::AlertRoute& route) { delegate.openRoute(route); };

    delegate.showMainWindow();
    delegate.finishLaunching();

    if (onWindowShown)
        onWindowShown(*window);

    std::unique_ptr<sorvaline::SmokeRun> smokeRun;
    if (smoke) {
        smokeRun = std::make_unique<sorvaline::SmokeRun>(&delegate, window, QDir(parser.value(smokeOption)));
        smokeRun->start();
    }

    const int status = app.exec();
    // Work still queued on the pool may reach the view models: let it end before they go.
    pool.waitForDone();
    if (smokeRun) {
        for (const QString& warning : sorvaline::SmokeRun::qmlWarnings())
            std::fprintf(stderr, "smoke: QML warning: %s\n", qPrintable(warning));
        if (!smokeRun->succeeded())
            return 1;
        std::fprintf(stderr, "smoke: passed\n");
    }
    return status;
}

} // namespace sorvaline
