// The program's window as it runs: the real application model over a scratch home, its window state and
// MainWindow.qml with every view. The sheets show their content and take the keys; the onboarding
// answers Return.
#include "AppTestMain.h"
#include "TempDir.h"
#include "Appearance.h"
#include "DesignSystem.h"
#include "testing/RecordingPreferences.h"
#include "TestItems.h"
#include "ViewModelFakes.h"
#include "viewmodels/SectionPages.h"
#include "viewmodels/WindowState.h"
#include "viewmodels/UpdatesModel.h"
#include "viewmodels/AppDelegate.h"
#include "vocabulary/AppEnvironment.h"
#include "shell/LiveAppModel.h"
#include "viewmodels/OnboardingFlow.h"
#include "viewmodels/QuarantineViewModel.h"

#include <QColor>
#include <QDir>
#include <QTimer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QSemaphore>
#include <QSet>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <fstream>
#include <memory>

Q_IMPORT_QML_PLUGIN(SorvalinePlugin)

using namespace sorvaline;

namespace {

// An updater that checks when told and answers what the test says.
struct ScriptedUpdater : UpdaterDriving {
    std::function<void(const UpdateCheckOutcome&)> answer;
    int checks = 0;
    void start(std::function<void(bool)> canCheck, std::function<void(const UpdateCheckOutcome&)> checked) override
    {
        answer = std::move(checked);
        QTimer::singleShot(0, [canCheck = std::move(canCheck)] { canCheck(true); });
    }
    void checkForUpdates() override { ++checks; }
};

// Everything main() builds for the window, over one list source the test fills.
struct LiveWindow {
    // A home of its own, so that no store of an earlier window makes this start look like a return.
    test::TempDir scratch;
    std::shared_ptr<test::ListSource> source = std::make_shared<test::ListSource>(SourceID::appCaches);
    std::shared_ptr<testing::RecordingPreferences> preferences = std::make_shared<testing::RecordingPreferences>();
    QThreadPool pool;
    AppModel* model = nullptr;
    UpdatesModel* updates = nullptr;
    ScriptedUpdater* updater = nullptr;
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<WindowState> windowState;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;

    // A returning user on the same version unless `firstRun`: then the onboarding runs.
    using Items = std::function<std::vector<ScanItem>(const std::filesystem::path& home)>;
    explicit LiveWindow(Items items = [](const std::filesystem::path&) { return std::vector<ScanItem>{}; },
                        bool firstRun = false)
    {
        // A stack no thread can have, for the run that checks that a task that never starts ends the
        // test at once (qml.window.live.threadless).
        if (const int stack = qEnvironmentVariableIntValue("SORVALINE_TEST_POOL_STACK_SIZE"))
            pool.setStackSize(uint(stack));
        source->setItems(items(scratch.path()));
        const std::filesystem::path& home = scratch.path();
        AppEnvironment environment = AppEnvironment::make(home, PlatformLayout::forLinux(home), AppAccounting::disabled());
        // The scan and the executor's second look before acting both see only the test's source.
        environment.sources = {source};
        environment.runner = std::make_shared<ScanRunner>(environment.sources);
        // A first run has nothing stored at all.
        if (!firstRun) {
            preferences->values[PreferenceKey::onboardingCompleted] = true;
            preferences->values[PreferenceKey::lastSeenVersion] = LaunchInputs::live(environment).currentVersion;
            preferences->values[PreferenceKey::developerMode] = false;
        }

        LiveAppModelOptions options;
        options.pool = &pool;
        // No mail application: support mail falls back to the sheet.
        options.openURL = [](const QUrl&) -> QCoro::Task<bool> { co_return false; };
        options.copy = [](const QString&) {};
        model = makeLiveAppModel(environment, preferences, std::move(options));
        const UpdaterConfiguration configured{
            UpdaterConfiguration::Configured{QUrl(QStringLiteral("https://updates.example.com/feed")), QStringLiteral("k")}};
        updates = new UpdatesModel(configured, [this] {
            auto made = std::make_unique<ScriptedUpdater>();
            updater = made.get();
            return made;
        });
        AppDelegate::Ports ports;
        ports.showWindow = [this] {
            if (window)
                window->show();
        };
        ports.makeStatusItem = [](StatusMenuActions, std::function<void()>) { return nullptr; };
        ports.trayAvailable = [] { return false; };
        ports.quit = [] {};
        delegate = std::make_unique<AppDelegate>(model, updates, std::move(ports));
        windowState = std::make_unique<WindowState>(model);

        engine = std::make_unique<QQmlApplicationEngine>();
        installDesignSystem(*engine);
        engine->setInitialProperties({{QStringLiteral("delegate"), QVariant::fromValue<QObject*>(delegate.get())},
                                      {QStringLiteral("windowState"), QVariant::fromValue<QObject*>(windowState.get())}});
        engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Sorvaline/window/MainWindow.qml")));
        if (!engine->rootObjects().isEmpty())
            window = qobject_cast<QQuickWindow*>(engine->rootObjects().constFirst());
        delegate->showMainWindow();
        delegate->finishLaunching();
    }
    // The delegate owns the model and the updates. Work the pages started on the pool reports back
    // before the pool goes: a load that resumed after it would run on a pool that is gone.
    ~LiveWindow()
    {
        for (int round = 0; round < 5; ++round) {
            waitForPool();
            QTest::qWait(20);
        }
        engine.reset();
        windowState.reset();
        delegate.reset();
        waitForPool();
    }
    // Work on the pool ends well within this on a busy machine. Past it the run ends: the pool cannot be
    // let go with work on it, and nothing else would end the wait.
    void waitForPool()
    {
        constexpr int bound = 120'000;
        if (!pool.waitForDone(bound))
            qFatal("work on the window's pool did not end within %d s", bound / 1000);
    }

    // Shown and active, as the program's window is once it opens.
    bool ready() const
    {
        if (!window || !QTest::qWaitForWindowExposed(window))
            return false;
        window->requestActivate();
        return QTest::qWaitForWindowActive(window);
    }

    // The object of that name anywhere under the window, through items and plain children alike
    // (sheets are popups, whose items live in the overlay).
    QObject* find(const QString& name) const { return findIn(window, name); }
    static QObject* findIn(QObject* root, const QString& name)
    {
        // Each object once, in the order a depth-first walk meets it: most items are their visual
        // parent's plain children too, and following both links anew at every level multiplies the walk.
        QSet<QObject*> seen;
        QList<QObject*> pending{root};
        while (!pending.isEmpty()) {
            QObject* object = pending.takeLast();
            if (!object || seen.contains(object))
                continue;
            seen.insert(object);
            if (object->objectName() == name)
                return object;
            if (auto* window = qobject_cast<QQuickWindow*>(object))
                pending.append(window->contentItem());
            if (auto* item = qobject_cast<QQuickItem*>(object)) {
                const QList<QQuickItem*> items = item->childItems();
                for (auto it = items.crbegin(); it != items.crend(); ++it)
                    pending.append(*it);
            }
            const QObjectList& children = object->children();
            for (auto it = children.crbegin(); it != children.crend(); ++it)
                pending.append(*it);
        }
        return nullptr;
    }
    // How many items of that name the item holds, drawn or not.
    static int countIn(QQuickItem* root, const QString& name)
    {
        int count = root->objectName() == name ? 1 : 0;
        for (QQuickItem* child : root->childItems())
            count += countIn(child, name);
        return count;
    }
    QQuickItem* sheetContent(const QString& sheet) const
    {
        QObject* popup = find(sheet);
        return popup ? popup->property("content").value<QQuickItem*>() : nullptr;
    }
    // Whether the item shows on the window: visible, with a size, inside the window.
    bool showsOnWindow(QQuickItem* item) const
    {
        if (!item || !item->isVisible() || item->width() <= 0 || item->height() <= 0)
            return false;
        const QRectF onWindow = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return QRectF(0, 0, window->width(), window->height()).contains(onWindow);
    }
    void click(QQuickItem* item) const
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }
    void press(int key) const { QTest::keyClick(window, Qt::Key(key)); }
    // Runs a menu command by its name, as the window's menus do.
    bool trigger(const QString& command) const
    {
        QVariant triggered;
        QMetaObject::invokeMethod(window, "trigger", Q_RETURN_ARG(QVariant, triggered), Q_ARG(QVariant, command));
        return triggered.toBool();
    }

    // The window's picture in light and dark, for the eye.
    void snap(const QString& name) const
    {
        auto* appearance = engine->singletonInstance<Appearance*>(qmlTypeId("Sorvaline", 1, 0, "Appearance"));
        QDir().mkpath(QStringLiteral(SORVALINE_SCREENSHOT_DIR));
        for (const auto& [scheme, suffix] : {std::pair{Appearance::Light, "light"}, std::pair{Appearance::Dark, "dark"}}) {
            appearance->setSchemeOverride(scheme);
            QTest::qWait(50);
            const auto grab = window->contentItem()->grabToImage();
            if (!grab)
                continue;
            bool saved = false;
            QObject::connect(grab.data(), &QQuickItemGrabResult::ready, [&] {
                saved = grab->saveToFile(QStringLiteral(SORVALINE_SCREENSHOT_DIR "/live-%1-%2.png").arg(name, suffix));
            });
            QTRY_VERIFY_WITH_TIMEOUT(saved, 3000);
        }
        appearance->setSchemeOverride(Appearance::Light);
    }

    // A scan from the toolbar, to its report.
    void rescan() const
    {
        const QDateTime before = model->scan().report() ? model->scan().report()->finishedAt : QDateTime();
        model->scanButtonPressed();
        QTRY_VERIFY(model->scan().report() && model->scan().report()->finishedAt != before &&
                    !model->scan().isScanning());
    }
    // Work handed to the pool has ended and its answers have reached this thread.
    void settle()
    {
        for (int round = 0; round < 3; ++round) {
            waitForPool();
            QCoreApplication::processEvents();
        }
    }
    // The quarantine's view model once the first scan has ended and the quarantine has been read.
    QuarantineViewModel* loadedQuarantine() const
    {
        auto* quarantine = qobject_cast<QuarantineViewModel*>(model->quarantineObject());
        const bool loaded = quarantine && QTest::qWaitFor([&] {
            return model->scan().report().has_value() && !model->scan().isScanning() && quarantine->quarantineLoaded();
        });
        return loaded ? quarantine : nullptr;
    }
    // Moves a new folder of the scratch home into the quarantine through the store itself, as another
    // copy of the program would: nothing in this window hears of it.
    bool quarantineBehindTheWindow(const QString& name) const
    {
        const std::filesystem::path home = scratch.path();
        const std::filesystem::path folder = home / "elsewhere" / name.toStdString();
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "data") << std::string(4096, 'x');
        ScanItem item = test::makeItem(name, 4096);
        item.urls = {folder};
        const AppEnvironment environment =
            AppEnvironment::make(home, PlatformLayout::forLinux(home), AppAccounting::disabled());
        auto store = environment.makeQuarantineStore();
        return store && (*store)->quarantine(item).has_value();
    }

    // Selects every scanned item and applies them as the selection bar does.
    void applyEverything() const
    {
        const auto& report = model->scan().report();
        QVERIFY(report.has_value());
        std::vector<ScanItem> items = report->items();
        QVERIFY(!items.empty());
        (void)model->actions().apply(std::move(items));
    }
};

// Takes every thread of a pool until it goes, so that work handed to the pool meanwhile waits for it.
class PoolHold {
public:
    explicit PoolHold(QThreadPool& pool) : threads_(pool.maxThreadCount())
    {
        auto taken = std::make_shared<QSemaphore>();
        for (int i = 0; i < threads_; ++i)
            pool.start([taken, letGo = letGo_] {
                taken->release();
                letGo->acquire();
            });
        // A thread that never starts never takes its turn.
        if (!taken->tryAcquire(threads_, 120'000))
            qFatal("the pool's threads were not all taken within 120 s");
    }
    ~PoolHold() { letGo_->release(threads_); }
    PoolHold(const PoolHold&) = delete;
    PoolHold& operator=(const PoolHold&) = delete;

private:
    // Shared with the held threads, which still wake on it once this is gone.
    std::shared_ptr<QSemaphore> letGo_ = std::make_shared<QSemaphore>();
    int threads_;
};

// Two items that skip the quarantine, as Docker images do, over folders of the scratch home.
std::vector<ScanItem> irreversibleItems(const std::filesystem::path& home)
{
    std::vector<ScanItem> items;
    for (const QString& name : {QStringLiteral("alpha"), QStringLiteral("beta")}) {
        const std::filesystem::path folder = home / "images" / name.toStdString();
        std::filesystem::create_directories(folder);
        ScanItem item = test::recommended(name, 2'000'000);
        item.title = QStringLiteral("Image ") + name;
        item.urls = {folder};
        item.irreversible = true;
        item.explanation = {QStringLiteral("An image no container uses."), QStringLiteral("It is deleted for good."),
                            std::nullopt};
        items.push_back(item);
    }
    return items;
}

// Two items that go to the quarantine, over folders with a file each in the scratch home.
std::vector<ScanItem> quarantinedItems(const std::filesystem::path& home)
{
    std::vector<ScanItem> items;
    for (const QString& name : {QStringLiteral("gamma"), QStringLiteral("delta")}) {
        const std::filesystem::path folder = home / "caches" / name.toStdString();
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "data") << std::string(50000, 'x');
        ScanItem item = test::makeItem(name, 50000);
        item.title = QStringLiteral("Cache ") + name;
        item.urls = {folder};
        items.push_back(item);
    }
    return items;
}

// Two screens of temporary files, larger than the few logs that follow them on System Data.
std::vector<ScanItem> tempFilesBeforeLogs(const std::filesystem::path&)
{
    std::vector<ScanItem> items;
    for (int i = 0; i < 30; ++i) {
        ScanItem item = test::makeItem(QStringLiteral("temp-%1").arg(i), 9'000'000'000LL - i,
                                       ActionKind::removeRegenerable(test::safePattern), std::nullopt, SourceID::tempFiles);
        item.title = QStringLiteral("Temporary files %1").arg(i);
        items.push_back(item);
    }
    for (int i = 0; i < 3; ++i) {
        ScanItem item = test::makeItem(QStringLiteral("log-%1").arg(i), 1'000'000 - i,
                                       ActionKind::removeRegenerable(test::safePattern), std::nullopt, SourceID::logs);
        item.title = QStringLiteral("App log %1").arg(i);
        items.push_back(item);
    }
    return items;
}

// The sidebar row of a section as the window state gives it.
QVariantMap sidebarRow(const WindowState& state, const QString& section)
{
    for (const QVariant& row : state.rows())
        if (row.toMap().value(QStringLiteral("section")).toString() == section)
            return row.toMap();
    return {};
}

} // namespace

class LiveWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test::failWhenAThreadCannotStart(); }

    void theConfirmationSheetShowsItsContentAndConfirms()
    {
        LiveWindow live(irreversibleItems);
        QVERIFY(live.ready());
        QTRY_VERIFY(live.model->scan().report().has_value() && !live.model->scan().isScanning());
        live.applyEverything();
        QTRY_VERIFY(live.model->hasConfirmRequest());

        QQuickItem* content = nullptr;
        QTRY_VERIFY((content = live.sheetContent(QStringLiteral("confirmSheet"))) != nullptr);
        QTRY_VERIFY(live.showsOnWindow(content));
        QVERIFY(content->width() >= 520);
        auto* confirm = qobject_cast<QQuickItem*>(LiveWindow::findIn(content, QStringLiteral("confirm")));
        auto* cancel = qobject_cast<QQuickItem*>(LiveWindow::findIn(content, QStringLiteral("cancel")));
        QVERIFY(live.showsOnWindow(confirm));
        QVERIFY(live.showsOnWindow(cancel));
        QCOMPARE(LiveWindow::countIn(content, QStringLiteral("irreversibleRow")), 2);
        live.snap(QStringLiteral("confirm-sheet"));

        live.click(confirm);
        QTRY_VERIFY(!live.model->hasConfirmRequest());
        QTRY_VERIFY(!live.sheetContent(QStringLiteral("confirmSheet")));
    }

    // Return presses a sheet's default button, Escape its cancel; the irreversible sheet has no default.
    void sheetsAnswerTheirKeys_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("closes");
        QTest::newRow("What's New, Return") << "whatsNewSheet" << int(Qt::Key_Return) << true;
        QTest::newRow("What's New, Enter") << "whatsNewSheet" << int(Qt::Key_Enter) << true;
        QTest::newRow("What's New, Escape") << "whatsNewSheet" << int(Qt::Key_Escape) << true;
        QTest::newRow("mail fallback, Return") << "mailFallbackSheet" << int(Qt::Key_Return) << true;
        QTest::newRow("mail fallback, Escape") << "mailFallbackSheet" << int(Qt::Key_Escape) << true;
        QTest::newRow("confirmation, Return") << "confirmSheet" << int(Qt::Key_Return) << false;
        QTest::newRow("confirmation, Enter") << "confirmSheet" << int(Qt::Key_Enter) << false;
        QTest::newRow("confirmation, Escape") << "confirmSheet" << int(Qt::Key_Escape) << true;
    }
    void sheetsAnswerTheirKeys()
    {
        QFETCH(QString, sheet);
        QFETCH(int, key);
        QFETCH(bool, closes);
        LiveWindow live(irreversibleItems);
        QVERIFY(live.ready());
        QTRY_VERIFY(live.model->scan().report().has_value() && !live.model->scan().isScanning());
        AppModel& model = *live.model;
        const auto pending = [&] {
            return sheet == QStringLiteral("whatsNewSheet")  ? model.hasWhatsNew()
                   : sheet == QStringLiteral("mailFallbackSheet") ? model.hasMailFallback()
                                                                  : model.hasConfirmRequest();
        };
        if (sheet == QStringLiteral("whatsNewSheet")) {
            QVERIFY(model.canShowWhatsNew());
            model.showWhatsNewFromMenu();
        } else if (sheet == QStringLiteral("mailFallbackSheet")) {
            model.writeToSupport(0);
        } else {
            live.applyEverything();
        }
        QTRY_VERIFY(pending());
        QTRY_VERIFY(live.showsOnWindow(live.sheetContent(sheet)));
        QTest::qWait(100);

        live.press(key);
        if (closes) {
            QTRY_VERIFY(!pending());
            QTRY_VERIFY(!live.sheetContent(sheet));
        } else {
            QTest::qWait(200);
            QVERIFY(pending());
            QVERIFY(live.showsOnWindow(live.sheetContent(sheet)));
        }
    }

    // Applied from an item page, with neither the Quarantine page nor the overview opening, the sidebar's
    // figure shows what moved into the quarantine; the overview's cell shows it when the overview opens.
    void theSidebarAndTheOverviewFollowAnApplyIntoTheQuarantine()
    {
        LiveWindow live(quarantinedItems);
        QVERIFY(live.ready());
        QTRY_VERIFY(live.model->scan().report().has_value() && !live.model->scan().isScanning());
        QTRY_VERIFY(live.model->parts().quarantineLoaded());
        QVERIFY(live.trigger(QStringLiteral("section.3")));
        QCOMPARE(live.model->quarantinedBytes(), 0);
        const auto figure = [&] {
            return sidebarRow(*live.windowState, QStringLiteral("quarantine")).value(QStringLiteral("figure")).toString();
        };
        const QString before = figure();

        live.applyEverything();
        QTRY_VERIFY(!live.model->actions().isBusy());
        QTRY_VERIFY(live.model->quarantinedBytes() > 0);
        QTRY_VERIFY(figure() != before);
        QCOMPARE(live.model->navigator().property("selection").toString(), QStringLiteral("aiApps"));

        QVERIFY(live.trigger(QStringLiteral("section.1")));
        QTRY_VERIFY(live.showsOnWindow(qobject_cast<QQuickItem*>(live.find(QStringLiteral("quarantineBox")))));
        live.snap(QStringLiteral("overview-after-apply"));
    }

    // "Details" under Logs opens System Data at the logs' rows, which the temporary files' rows before them
    // would otherwise keep two screens down.
    void theOverviewsDetailsOpenSystemDataAtTheCardsRows()
    {
        LiveWindow live(tempFilesBeforeLogs);
        QVERIFY(live.ready());
        QTRY_VERIFY(live.model->scan().report().has_value() && !live.model->scan().isScanning());
        QVERIFY(live.trigger(QStringLiteral("section.1")));
        QQuickItem* card = nullptr;
        QTRY_VERIFY((card = qobject_cast<QQuickItem*>(live.find(QStringLiteral("card:group:logs")))));
        QQuickItem* details = nullptr;
        QTRY_VERIFY((details = qobject_cast<QQuickItem*>(LiveWindow::findIn(card, QStringLiteral("detailsLink")))) &&
                    live.showsOnWindow(details));
        live.click(details);
        QTRY_COMPARE(live.model->navigator().selectionName(), QStringLiteral("systemData"));
        const auto shown = [&](const QString& name) { return live.showsOnWindow(qobject_cast<QQuickItem*>(live.find(name))); };
        QTRY_VERIFY2(shown(QStringLiteral("row:log-0")), "the logs' first row is not in view");
        QTRY_VERIFY(shown(QStringLiteral("row:log-2")));
        // Scrolled there: the page's top is out of view.
        QVERIFY(!shown(QStringLiteral("row:temp-0")));
        live.snap(QStringLiteral("systemdata-opened-by-details"));

        // The temporary files' own "Details" opens at their first row, the page's top.
        QVERIFY(live.trigger(QStringLiteral("section.1")));
        QTRY_VERIFY((card = qobject_cast<QQuickItem*>(live.find(QStringLiteral("card:group:tempFiles")))));
        QTRY_VERIFY((details = qobject_cast<QQuickItem*>(LiveWindow::findIn(card, QStringLiteral("detailsLink")))) &&
                    live.showsOnWindow(details));
        live.click(details);
        QTRY_COMPARE(live.model->navigator().selectionName(), QStringLiteral("systemData"));
        QTRY_VERIFY(shown(QStringLiteral("row:temp-0")));
    }

    // The overview shows its scroll bar only while its content is taller than the page: not with a small
    // result at the window's default size, and again once the window is too low for it.
    void theOverviewScrollsOnlyWhenItsContentDoesNotFit()
    {
        LiveWindow live(quarantinedItems);
        QVERIFY(live.ready());
        QTRY_VERIFY(live.model->scan().report().has_value() && !live.model->scan().isScanning());
        QVERIFY(live.trigger(QStringLiteral("section.1")));
        QCOMPARE(live.window->size(), QSize(1040, 700));
        QQuickItem* bar = nullptr;
        QTRY_VERIFY((bar = qobject_cast<QQuickItem*>(live.find(QStringLiteral("overviewScrollBar")))));
        QTRY_VERIFY(live.showsOnWindow(qobject_cast<QQuickItem*>(live.find(QStringLiteral("cardsSection")))));
        QTest::qWait(300);
        QVERIFY2(bar->property("size").toDouble() >= 1.0, "the content fits the page");
        QVERIFY(!bar->isVisible());
        live.snap(QStringLiteral("overview-fits"));

        // Lower than the window allows a person to make it: a small result fits even its minimum height.
        live.window->setMinimumHeight(300);
        live.window->resize(live.window->width(), 360);
        QTRY_VERIFY(bar->property("size").toDouble() < 1.0);
        QTRY_VERIFY(live.showsOnWindow(bar));
        live.snap(QStringLiteral("overview-scrolls"));
    }

    // The overview reads the quarantine again, without animating, when it comes on screen and after each
    // scan while it shows; a scan while another page shows reads nothing. An entry made behind the
    // window's back shows only through such a read.
    void theQuarantineIsReadAgainQuietlyOnOpeningTheOverviewAndAfterAScan()
    {
        LiveWindow live;
        QVERIFY(live.ready());
        QuarantineViewModel* quarantine = live.loadedQuarantine();
        QVERIFY(quarantine);
        QCOMPARE(quarantine->entryCount(), 0);

        QVERIFY(live.trigger(QStringLiteral("section.3")));
        QVERIFY(live.quarantineBehindTheWindow(QStringLiteral("first")));
        quarantine->setAnimatesEntryChanges(true);
        live.rescan();
        // A read would have switched the animation off as it started.
        QVERIFY(quarantine->animatesEntryChanges());
        live.settle();
        QCOMPARE(quarantine->entryCount(), 0);

        QVERIFY(live.trigger(QStringLiteral("section.1")));
        QVERIFY(!quarantine->animatesEntryChanges());
        QTRY_COMPARE(quarantine->entryCount(), 1);

        QVERIFY(live.quarantineBehindTheWindow(QStringLiteral("second")));
        quarantine->setAnimatesEntryChanges(true);
        live.rescan();
        QVERIFY(!quarantine->animatesEntryChanges());
        QTRY_COMPARE(quarantine->entryCount(), 2);
    }

    // Leaving the overview while its read is under way drops the read: what it found is not shown.
    void leavingTheOverviewDropsItsReadUnderWay()
    {
        LiveWindow live;
        QVERIFY(live.ready());
        QuarantineViewModel* quarantine = live.loadedQuarantine();
        QVERIFY(quarantine);
        QVERIFY(live.trigger(QStringLiteral("section.3")));
        QVERIFY(live.quarantineBehindTheWindow(QStringLiteral("first")));

        quarantine->setAnimatesEntryChanges(true);
        {
            // The read waits for the pool until the section has changed.
            const PoolHold hold(live.pool);
            QVERIFY(live.trigger(QStringLiteral("section.1")));
            QVERIFY2(!quarantine->animatesEntryChanges(), "the overview started no read");
            QCOMPARE(quarantine->entryCount(), 0);
            QVERIFY(live.trigger(QStringLiteral("section.3")));
        }
        live.settle();
        QCOMPARE(quarantine->entryCount(), 0);
        QVERIFY(live.trigger(QStringLiteral("section.1")));
        QTRY_COMPARE(quarantine->entryCount(), 1);
    }

    // Each section's page is named in the toolbar and in the window's title.
    void everyPageIsNamed()
    {
        LiveWindow live;
        QVERIFY(live.ready());
        QTRY_VERIFY(live.model->scan().report().has_value() && !live.model->scan().isScanning());
        const QList<std::pair<QString, QString>> pages = {
            {QStringLiteral("section.1"), QStringLiteral("Overview")},
            {QStringLiteral("section.2"), QStringLiteral("System Data")},
            {QStringLiteral("section.3"), QStringLiteral("Apps and AI")},
            {QStringLiteral("section.4"), QStringLiteral("Developer tools")},
            {QStringLiteral("section.5"), QStringLiteral("Quarantine")},
            {QStringLiteral("settings"), QStringLiteral("Settings")},
        };
        for (const auto& [command, title] : pages) {
            QVERIFY2(live.trigger(command), qPrintable(command));
            auto* shown = qobject_cast<QQuickItem*>(live.find(QStringLiteral("navigationTitle")));
            QTRY_COMPARE(shown ? shown->property("text").toString() : QString(), title);
            QVERIFY(live.showsOnWindow(shown));
            QVERIFY2(live.window->title().startsWith(title), qPrintable(live.window->title()));
            QVERIFY(live.window->title().endsWith(live.delegate->text(QStringLiteral("Sorvaline"))));
        }
        live.snap(QStringLiteral("settings-titled"));
    }

    // Each section has its page in the module, and the page builds from exactly what the section hands
    // it: a required property left out, a name the page does not declare, or a view model that is not
    // there fails here.
    void everySectionBuildsItsPageFromItsViewModels()
    {
        LiveWindow live;
        QVERIFY(live.ready());
        QTRY_VERIFY(live.model->scan().report().has_value() && !live.model->scan().isScanning());
        const SectionPages& pages = *live.windowState->pages();
        for (SidebarSection section : SidebarSections::allCases) {
            const QString name = rawValue(section);
            QCOMPARE(pages.title(name), title(section));
            QVERIFY2(!pages.symbol(name).isEmpty(), qPrintable(name));
            const QUrl url = pages.pageUrl(name);
            QVERIFY2(url.isValid() && !url.isEmpty(), qPrintable(name));
            QQmlComponent component(live.engine.get(), url);
            QVERIFY2(component.isReady(), qPrintable(component.errorString()));
            const QVariantMap properties = pages.pageProperties(name);
            std::unique_ptr<QObject> page(component.createWithInitialProperties(properties));
            QVERIFY2(page, qPrintable(name + QStringLiteral(": ") + component.errorString()));
            int viewModels = 0;
            for (auto it = properties.begin(); it != properties.end(); ++it) {
                QVERIFY2(page->metaObject()->indexOfProperty(qPrintable(it.key())) >= 0,
                         qPrintable(name + QStringLiteral(".") + it.key()));
                // Each view model travels as its own pointer type, never as a plain QObject*.
                if (it.value().metaType().flags().testFlag(QMetaType::PointerToQObject)) {
                    ++viewModels;
                    QVERIFY2(it.value().value<QObject*>(), qPrintable(name + QStringLiteral(".") + it.key()));
                }
            }
            // Every page is built over at least one view model, so the check above has something to see.
            QVERIFY2(viewModels > 0, qPrintable(name));
        }
    }

    // The numbers pages send for a section are the sections' declaration order; an unknown name reads
    // as the overview.
    void sectionNumbersAndNamesMeetInOnePlace()
    {
        const SectionPages pages(nullptr);
        for (std::size_t i = 0; i < SidebarSections::allCases.size(); ++i)
            QCOMPARE(pages.sectionName(int(i)), rawValue(SidebarSections::allCases[i]));
        QCOMPARE(pages.sectionName(-1), QString());
        QCOMPARE(pages.sectionName(int(SidebarSections::allCases.size())), QString());
        QCOMPARE(pages.pageType(QStringLiteral("nowhere")), pages.pageType(QStringLiteral("overview")));
        QCOMPARE(pages.title(QStringLiteral("Overview")), title(SidebarSection::overview));
    }

    // What a shown page asks for reaches the application: a section to open, a support mail to write.
    void theShownPagesRequestsReachTheApplication_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<int>("argument");
        QTest::addColumn<QString>("opens");
        QTest::newRow("overview opens the quarantine") << "overview" << QByteArray("open") << int(SidebarSection::quarantine)
                                                       << "quarantine";
        QTest::newRow("system data opens Apps and AI") << "systemData" << QByteArray("open") << int(SidebarSection::aiApps)
                                                       << "aiApps";
        QTest::newRow("settings writes to support") << "settings" << QByteArray("writeToSupport") << 0 << "settings";
    }
    void theShownPagesRequestsReachTheApplication()
    {
        QFETCH(QString, section);
        QFETCH(QByteArray, signal);
        QFETCH(int, argument);
        QFETCH(QString, opens);
        LiveWindow live;
        QVERIFY(live.ready());
        QTRY_VERIFY(live.model->scan().report().has_value() && !live.model->scan().isScanning());
        live.model->selectSection(section);
        QObject* page = nullptr;
        QTRY_VERIFY(live.find(QStringLiteral("page")) &&
                    (page = live.find(QStringLiteral("page"))->property("item").value<QObject*>()));
        QVERIFY(!live.model->hasMailFallback());
        QVERIFY(QMetaObject::invokeMethod(page, signal.constData(), Q_ARG(int, argument)));
        QTRY_COMPARE(live.model->navigator().selectionName(), opens);
        if (signal == "writeToSupport")
            QTRY_VERIFY(live.model->hasMailFallback());
    }

    // The empty Apps and AI page says which section is empty, under the section's symbol.
    void theEmptyAppsAndAIPageNamesItsSection()
    {
        LiveWindow live;
        QVERIFY(live.ready());
        QTRY_VERIFY(live.model->scan().report().has_value() && !live.model->scan().isScanning());
        live.model->selectSection(QStringLiteral("aiApps"));
        QQuickItem* empty = nullptr;
        QTRY_VERIFY(live.find(QStringLiteral("page")) &&
                    (empty = qobject_cast<QQuickItem*>(LiveWindow::findIn(
                         live.find(QStringLiteral("page"))->property("item").value<QObject*>(), QStringLiteral("emptyView")))) &&
                    empty->isVisible());
        QCOMPARE(empty->property("title").toString(), QStringLiteral("Apps and AI"));
        const auto row = sidebarRow(*live.windowState, QStringLiteral("aiApps"));
        QVERIFY(!row.value(QStringLiteral("symbol")).toString().isEmpty());
        QCOMPARE(empty->property("systemImage").toString(), row.value(QStringLiteral("symbol")).toString());
        live.snap(QStringLiteral("apps-empty"));
    }

    // "Check for Updates…" tells how the check ended; Return closes what it says.
    // The menu bar draws in the window's appearance, and a menu left with Escape leaves no title lit.
    void theMenuBarFollowsTheAppearanceAndLetsGoOnEscape()
    {
        LiveWindow live;
        QVERIFY(live.ready());
        auto* appearance = live.engine->singletonInstance<Appearance*>(qmlTypeId("Sorvaline", 1, 0, "Appearance"));
        auto* bar = live.window->property("menuBar").value<QQuickItem*>();
        QVERIFY(bar);
        auto* ground = bar->property("background").value<QQuickItem*>();
        QVERIFY(ground);
        QList<QQuickItem*> titles;
        for (int index = 0; index < bar->property("count").toInt(); ++index) {
            QQuickItem* title = nullptr;
            QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem*, title), Q_ARG(int, index));
            QVERIFY(title);
            titles.append(title);
        }
        QCOMPARE(titles.size(), 3);
        const auto isDark = [](const QVariant& colour) { return colour.value<QColor>().lightnessF() < 0.5; };
        // The pointer rests on the page: a title under it would be lit, with its text in the accent's ink.
        QTest::mouseMove(live.window, QPoint(live.window->width() / 2, live.window->height() / 2));
        QTRY_VERIFY(std::none_of(titles.cbegin(), titles.cend(),
                                 [](const QQuickItem* title) { return title->property("highlighted").toBool(); }));

        for (const bool dark : {false, true}) {
            appearance->setSchemeOverride(dark ? Appearance::Dark : Appearance::Light);
            QCOMPARE(isDark(ground->property("color")), dark);
            for (QQuickItem* title : titles)
                QCOMPARE(isDark(title->property("contentItem").value<QQuickItem*>()->property("color")), !dark);
            const auto grab = bar->grabToImage();
            QVERIFY(grab);
            bool saved = false;
            QObject::connect(grab.data(), &QQuickItemGrabResult::ready, [&] {
                QDir().mkpath(QStringLiteral(SORVALINE_SCREENSHOT_DIR));
                saved = grab->saveToFile(QStringLiteral(SORVALINE_SCREENSHOT_DIR "/live-menubar-%1.png")
                                             .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
            });
            QTRY_VERIFY_WITH_TIMEOUT(saved, 3000);
        }
        appearance->setSchemeOverride(Appearance::Light);

        QQuickItem* last = titles.constLast();
        auto* menu = last->property("menu").value<QObject*>();
        QVERIFY(menu);
        // A hand's click: the pointer comes to the title first.
        QTest::mouseMove(live.window, last->mapToScene(QPointF(last->width() / 2, last->height() / 2)).toPoint());
        live.click(last);
        QTRY_VERIFY(menu->property("opened").toBool());
        // Escape with the pointer still on the title, then the pointer goes back to the page.
        live.press(Qt::Key_Escape);
        QTRY_VERIFY(!menu->property("visible").toBool());
        QTest::mouseMove(live.window, QPoint(live.window->width() / 2, live.window->height() / 2));
        const auto lit = [&] {
            return std::count_if(titles.cbegin(), titles.cend(),
                                 [](const QQuickItem* title) { return title->property("highlighted").toBool(); });
        };
        QTRY_COMPARE(lit(), 0);
        // The keys are the page's again.
        QVERIFY(!bar->hasActiveFocus());
    }

    void theUpdateCheckShowsItsOutcome_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("detailPart");
        QTest::newRow("up to date") << int(UpdateCheckOutcome::Kind::upToDate) << "";
        QTest::newRow("downloaded") << int(UpdateCheckOutcome::Kind::downloadReady) << "/downloads/Sorvaline-9.0.0.tar.gz";
        QTest::newRow("failed") << int(UpdateCheckOutcome::Kind::failed) << "The update feed could not be read.";
    }
    void theUpdateCheckShowsItsOutcome()
    {
        QFETCH(int, kind);
        QFETCH(QString, detailPart);
        LiveWindow live;
        QVERIFY(live.ready());
        QTRY_VERIFY(live.updates->commandEnabled());
        QVERIFY(live.trigger(QStringLiteral("updates")));
        QCOMPARE(live.updater->checks, 1);

        UpdateCheckOutcome outcome;
        outcome.kind = UpdateCheckOutcome::Kind(kind);
        if (outcome.kind == UpdateCheckOutcome::Kind::downloadReady) {
            outcome.version = QStringLiteral("9.0.0");
            outcome.file = detailPart;
        }
        if (outcome.kind == UpdateCheckOutcome::Kind::failed)
            outcome.reason = detailPart;
        live.updater->answer(outcome);

        QQuickItem* content = nullptr;
        QTRY_VERIFY((content = live.sheetContent(QStringLiteral("updateOutcomeSheet"))) && live.showsOnWindow(content));
        auto* message = qobject_cast<QQuickItem*>(LiveWindow::findIn(content, QStringLiteral("message")));
        auto* detail = qobject_cast<QQuickItem*>(LiveWindow::findIn(content, QStringLiteral("detail")));
        QVERIFY(live.showsOnWindow(message));
        QCOMPARE(message->property("text").toString(), outcome.message());
        QCOMPARE(detail->isVisible(), !detailPart.isEmpty());
        QVERIFY(detail->property("text").toString().contains(detailPart));
        QVERIFY(live.showsOnWindow(qobject_cast<QQuickItem*>(LiveWindow::findIn(content, QStringLiteral("ok")))));
        live.snap(QStringLiteral("update-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));

        QTest::qWait(100);
        live.press(Qt::Key_Return);
        QTRY_VERIFY(!live.updates->hasOutcome());
        QTRY_VERIFY(!live.sheetContent(QStringLiteral("updateOutcomeSheet")));
    }

    void theOnboardingGoesOnWithReturn()
    {
        LiveWindow live([](const std::filesystem::path&) { return std::vector<ScanItem>{}; }, true);
        QVERIFY(live.ready());
        QTRY_VERIFY(live.model->onboardingActive());
        auto* flow = qobject_cast<OnboardingFlow*>(live.model->onboardingObject());
        QVERIFY(flow);
        const int first = int(flow->step());
        QTRY_VERIFY(live.showsOnWindow(qobject_cast<QQuickItem*>(live.find(QStringLiteral("welcomePage")))));
        live.snap(QStringLiteral("onboarding-welcome"));
        QTRY_VERIFY(live.window->activeFocusItem() == live.find(QStringLiteral("welcomePage")));
        live.press(Qt::Key_Return);
        // Continue leads to the next step, or out of the onboarding where the welcome is the only step.
        QTRY_VERIFY(int(flow->step()) != first || !flow->isActive());
    }
};

SORVALINE_APP_TEST_MAIN(LiveWindowTest)
#include "LiveWindowTest.moc"
