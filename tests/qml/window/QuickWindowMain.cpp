// Runs the window's view tests with the Sorvaline module, its symbol images and the screenshot folder,
// over real application models built on fakes: each test asks `windows` for one of its own.
#include "QuickTestHost.h"
#include "TempDir.h"
#include "TestItems.h"
#include "ViewModelFakes.h"
#include "testing/GatedSafetyNet.h"
#include "testing/RecordingPreferences.h"
#include "viewmodels/AppModel.h"
#include "viewmodels/QuarantineViewModel.h"
#include "viewmodels/WhatsNewModel.h"
#include "viewmodels/WindowState.h"

#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(SorvalinePlugin)

using namespace sorvaline;

namespace {

// The pages of a build that holds none of their files: every section still names its page.
class PagelessSections : public SectionPages {
    Q_OBJECT

public:
    using SectionPages::SectionPages;
    Q_INVOKABLE QUrl pageUrl(const QString&) const { return {}; }
};

// A window state whose pages are those: QML reads the most derived property and method of a name.
class PagelessWindowState : public WindowState {
    Q_OBJECT
    Q_PROPERTY(sorvaline::SectionPages* pages READ pagelessPages CONSTANT)

public:
    explicit PagelessWindowState(AppModel* model) : WindowState(model), pages_(model) {}
    SectionPages* pagelessPages() { return &pages_; }

private:
    PagelessSections pages_;
};

} // namespace

// An application model over list sources, a safety net in memory and a disk measurement with fixed
// figures, whose access decision and onboarding the test sets; with its window state.
class WindowWorld : public QObject {
    Q_OBJECT
    Q_PROPERTY(sorvaline::AppModel* model READ model CONSTANT)
    Q_PROPERTY(sorvaline::WindowState* windowState READ windowState CONSTANT)

public:
    WindowWorld()
    {
        // An app's caches and a developer tool's, so that both content groups carry figures.
        apps_->setItems({test::makeItem(QStringLiteral("claude"), 6'000'000'000, ActionKind::removeRegenerable(test::safePattern),
                                        std::nullopt, SourceID::claudeDesktop),
                         test::makeItem(QStringLiteral("claude-code"), 3'000'000'000,
                                        ActionKind::removeRegenerable(test::comesBackPattern), std::nullopt,
                                        SourceID::claudeDesktop)});
        tools_->setItems({test::makeItem(QStringLiteral("xcode"), 3'400'000'000, ActionKind::removeRegenerable(test::comesBackPattern),
                                         std::nullopt, SourceID::xcode)});
        scanPreferences_.values[QStringLiteral("developerMode")] = true;
        ScanViewModel::Ports ports;
        ports.home = home_.path();
        ports.layout = PlatformLayout::forLinux(home_.path());
        ports.runner = std::make_shared<ScanRunner>(std::vector<std::shared_ptr<const ScanSource>>{apps_, tools_});
        ports.accounting.isEnabled = true;
        // 41.2 GB of system data and 118.4 GB free.
        ports.accounting.measureDisk = [](const ScanReport&, std::stop_token, std::shared_ptr<MeasureCache>) {
            AccountingResult result;
            result.systemData = 41'200'000'000;
            result.free = 118'400'000'000;
            result.buckets = {{Bucket::needs, 30'000'000'000}, {Bucket::safe, 8'000'000'000},
                              {Bucket::comesBack, 6'000'000'000}, {Bucket::yourCall, 12'000'000'000},
                              {Bucket::notShown, 4'000'000'000}};
            result.quarantine = 1'000'000'000;
            return std::optional<AccountingResult>(result);
        };
        auto* scan = new ScanViewModel(ports, scanPreferences_.ports(), &pool_);
        ActionViewModel::Ports actionPorts;
        actionPorts.makeExecutor = executors_.factory();
        actionPorts.readBackup = []() -> QCoro::Task<BackupStatus> { co_return BackupStatus::notChecked(); };
        actionPorts.now = [] { return QDateTime::currentDateTimeUtc(); };
        auto* actions = new ActionViewModel(*scan, actionPorts);

        // No mail application: support mail falls back to its sheet.
        auto* support = new SupportMailer(
            SupportPorts{[](const QUrl&) -> QCoro::Task<bool> { co_return false; }, [](const QString&) {}},
            [] { return SupportDiagnostics::make(SupportDiagnostics::Inputs{}, false, true); });
        WhatsNewModel::Ports whatsNewPorts;
        whatsNewPorts.preferences = preferences_.get();
        whatsNewPorts.currentVersion = WhatsNewEntry::all().front().version;
        whatsNewPorts.onboardingActive = [this] { return onboarding_; };
        whatsNewPorts.otherSheetPending = [this] { return model_->hasConfirmRequest() || model_->hasMailFallback(); };
        auto* whatsNew = new WhatsNewModel(whatsNewPorts);

        AppModel::Services services;
        services.preferences = preferences_;
        services.launchInputs.currentVersion = whatsNewPorts.currentVersion;
        services.launchInputs.hasUpdaterTrace = [] { return false; };
        services.launchInputs.hasStoreFiles = [] { return false; };
        services.support = support;
        services.whatsNew = whatsNew;
        model_ = std::make_unique<AppModel>(scan, actions, std::move(services));

        safetyNet_->gated = false;
        QuarantineEntry held;
        held.id = QUuid::createUuid();
        held.title = QStringLiteral("Caches");
        held.bytes = 512'000'000;
        held.movedAt = QDateTime::currentDateTimeUtc();
        held.state = QuarantineEntryState::committed;
        safetyNet_->quarantine.push_back(held);
        AppModel::Parts parts;
        parts.accessState = [this] { return access_; };
        parts.onboardingActive = [this] { return onboarding_; };
        auto* quarantine = new QuarantineViewModel(safetyNet_, nullptr, model_.get());
        QObject::connect(quarantine, &QuarantineViewModel::entriesChanged, model_.get(),
                         &AppModel::notifyQuarantinedBytesChanged);
        parts.quarantine = quarantine;
        parts.quarantinedBytes = [quarantine] { return quarantine->quarantinedBytes(); };
        quarantine->startLoad();
        model_->install(std::move(parts));
        windowState_ = std::make_unique<WindowState>(model_.get());
    }
    ~WindowWorld() override
    {
        apps_->setHold(false);
        pageless_.reset();
        windowState_.reset();
        model_.reset();
        pool_.waitForDone();
    }

    AppModel* model() const { return model_.get(); }
    WindowState* windowState() const { return windowState_.get(); }

    // "unknown", "granted", "skipped" or "needsDecision".
    Q_INVOKABLE void setAccess(const QString& state)
    {
        for (const AccessState value : {AccessState::unknown, AccessState::granted, AccessState::skipped,
                                        AccessState::needsDecision}) {
            if (rawValue(value) == state)
                access_ = value;
        }
        model_->notifyStateChanged();
    }
    Q_INVOKABLE void setOnboarding(bool active)
    {
        onboarding_ = active;
        model_->notifyStateChanged();
    }
    // No scan in flight, not even its last steps, and the disk measured.
    Q_INVOKABLE bool settled() const
    {
        return !model_->scan().hasScanTask() && model_->scan().accounting().hasResult();
    }
    // A held scan runs until it is let go or stopped.
    Q_INVOKABLE void holdScans(bool on) { apps_->setHold(on); }
    // An apply of the apps' item waits for the user's confirmation.
    Q_INVOKABLE void requestConfirmation()
    {
        ConfirmRequest request;
        request.items.push_back(test::makeItem(QStringLiteral("claude"), 9'000'000'000,
                                               ActionKind::removeRegenerable(test::safePattern), std::nullopt,
                                               SourceID::claudeDesktop));
        model_->actions().setConfirmRequest(request);
    }
    Q_INVOKABLE void withdrawConfirmation() { model_->actions().setConfirmRequest(std::nullopt); }
    // The same model under a window state whose pages have no file in this build.
    Q_INVOKABLE sorvaline::WindowState* pagelessWindowState()
    {
        if (!pageless_) {
            pageless_ = std::make_unique<PagelessWindowState>(model_.get());
            QQmlEngine::setObjectOwnership(pageless_.get(), QQmlEngine::CppOwnership);
        }
        return pageless_.get();
    }

private:
    test::TempDir home_;
    std::shared_ptr<test::ListSource> apps_ = std::make_shared<test::ListSource>(SourceID::claudeDesktop);
    std::shared_ptr<test::ListSource> tools_ = std::make_shared<test::ListSource>(SourceID::xcode);
    test::MemoryPreferences scanPreferences_;
    std::shared_ptr<testing::RecordingPreferences> preferences_ = std::make_shared<testing::RecordingPreferences>();
    std::shared_ptr<testing::GatedSafetyNet> safetyNet_ = std::make_shared<testing::GatedSafetyNet>();
    QThreadPool pool_;
    test::ExecutorFactory executors_;
    AccessState access_ = AccessState::granted;
    bool onboarding_ = false;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<WindowState> windowState_;
    std::unique_ptr<PagelessWindowState> pageless_;
};

// Makes the worlds and keeps them until the tests end, so no binding reads one that is already gone.
class Windows : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE WindowWorld* make()
    {
        worlds_.push_back(std::make_unique<WindowWorld>());
        QQmlEngine::setObjectOwnership(worlds_.back().get(), QQmlEngine::CppOwnership);
        return worlds_.back().get();
    }
    void clear() { worlds_.clear(); }

private:
    std::vector<std::unique_ptr<WindowWorld>> worlds_;
};

class Setup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        prepareTestEngine(*engine, QStringLiteral(SORVALINE_SCREENSHOT_DIR));
        engine->rootContext()->setContextProperty(QStringLiteral("windows"), &windows_);
    }
    void cleanupTestCase() { windows_.clear(); }

private:
    Windows windows_;
};

int main(int argc, char** argv)
{
    return runHermeticQuickTests<Setup>(argc, argv, "sorvaline_qml_window", QUICK_TEST_SOURCE_DIR);
}

#include "QuickWindowMain.moc"
