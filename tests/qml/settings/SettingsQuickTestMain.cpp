// Runs the settings page tests over real settings view models built on recorded preferences and fake
// services, and a real scan view model with no sources, which the tests steer through the `harness`
// context object.
#include "DesignSystem.h"
#include "QuickTestHost.h"
#include "TempDir.h"
#include "ViewModelFakes.h"

#include "actions/DeletionRecord.h"
#include "testing/FakeLoginItem.h"
#include "testing/FakeNotificationAccess.h"
#include "testing/FakeSettingsServices.h"
#include "testing/RecordingPreferences.h"
#include "viewmodels/ScanViewModel.h"
#include "viewmodels/SettingsViewModel.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTimeZone>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <algorithm>
#include <memory>

// Gives the settings page tests one object, `harness`, that builds settings view models from
// option maps and reports what their fakes recorded. Each makeSettings call creates a separate
// world of preferences, fakes and a scratch folder, and the answering and counting methods speak
// to the latest one, so makeSettings has to come first. A single scan view model with a pool and
// preferences of its own is shared by all tests, which is why it can be reset. View models are
// torn down before the worlds and the pool they work with.
Q_IMPORT_QML_PLUGIN(SorvalinePlugin)

using namespace sorvaline;

class Harness : public QObject {
    Q_OBJECT
    // Where the page reads and writes developer mode.
    Q_PROPERTY(sorvaline::ScanViewModel* scan READ scan CONSTANT)

public:
    Harness()
    {
        ScanViewModel::Ports ports;
        ports.home = scanHome_.path();
        ports.layout = PlatformLayout::forLinux(scanHome_.path());
        // With an empty list of sources, a scan has nothing to read and finds no items.
        ports.runner = std::make_shared<ScanRunner>(std::vector<std::shared_ptr<const ScanSource>>{});
        scan_ = std::make_unique<ScanViewModel>(ports, scanPreferences_.ports(), &pool_);
    }
    ScanViewModel* scan() const { return scan_.get(); }
    // Developer mode off, and no write of it recorded.
    Q_INVOKABLE void resetScan()
    {
        scan_->setDeveloperModeValue(false);
        // Cleared after the value is set, so that a write caused by the reset itself is not
        // counted by developerModeWrites.
        scanPreferences_.writes.clear();
    }
    Q_INVOKABLE int developerModeWrites() const
    {
        // Each recorded write is a pair with the preference's key first; writes of other keys are
        // passed over.
        return int(std::count_if(scanPreferences_.writes.begin(), scanPreferences_.writes.end(),
                                 [](const auto& write) { return write.first == QLatin1String("developerMode"); }));
    }

    // Builds a view model. Options: monitoringEnabled, monitoringHour, rules (a count of stored
    // rules), loginStatus, crashConfigured, logHasContent, saveTo (a file name in the scratch folder,
    // or absent to cancel the panel), helperPath (where the command-line helper sits, as the folder of a
    // clone would put it; else the test program's own).
    Q_INVOKABLE sorvaline::SettingsViewModel* makeSettings(const QVariantMap& options)
    {
        auto world = std::make_shared<World>();
        // Only a given option is stored. An absent one leaves the preference without a value,
        // which is a different case from a stored false or 0.
        if (options.contains(QStringLiteral("monitoringEnabled")))
            world->prefs.values[PreferenceKey::monitoringEnabled] = options.value(QStringLiteral("monitoringEnabled")).toBool();
        if (options.contains(QStringLiteral("monitoringHour")))
            world->prefs.values[PreferenceKey::monitoringHour] = options.value(QStringLiteral("monitoringHour")).toInt();
        const int ruleCount = options.value(QStringLiteral("rules")).toInt();
        if (ruleCount > 0) {
            QStringList rules;
            const QStringList sources = {QStringLiteral("cursor"), QStringLiteral("claudeDesktop"), QStringLiteral("xcode")};
            // Sources repeat every three rules, idle days grow by 30 and the minimum size
            // alternates. Four rules give cursor with 30 days and 0 bytes, claudeDesktop with 60
            // and 1,000,000,000, xcode with 90 and 0, then cursor with 120 and 1,000,000,000.
            for (int i = 0; i < ruleCount; ++i)
                rules.append(QStringLiteral(R"({"id":"%1","sources":["%2"],"minimumIdleDays":%3,"minimumBytes":%4})")
                                 .arg(QUuid::createUuid().toString(QUuid::WithoutBraces), sources[i % 3])
                                 .arg(30 + i * 30)
                                 .arg(i % 2 ? 1'000'000'000 : 0));
            // The rules are stored as the text of one JSON array under a single key, not as a list
            // value.
            world->prefs.values[PreferenceKey::cleanupRules] = QLatin1Char('[') + rules.join(QLatin1Char(',')) + QLatin1Char(']');
        }
        // Any other text, or none, leaves the status the fake starts with.
        const QString status = options.value(QStringLiteral("loginStatus")).toString();
        if (status == QLatin1String("enabled"))
            world->login->currentStatus = LoginItemStatus::enabled;
        else if (status == QLatin1String("requiresApproval"))
            world->login->currentStatus = LoginItemStatus::requiresApproval;
        // A further option, loginFails, gives the fake login item a failure text.
        if (options.value(QStringLiteral("loginFails")).toBool())
            world->login->failure = QStringLiteral("no autostart folder");
        // Only the path is fixed here. Without logHasContent no file is written, so the export
        // meets a log that does not exist.
        const auto logFile = world->dir / "deletions.jsonl";
        if (options.value(QStringLiteral("logHasContent")).toBool()) {
            DeletionRecord record;
            // A fixed time keeps the record the same in every run.
            record.at = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
            record.itemID = record.title = QStringLiteral("npm cache");
            record.bytes = 1000;
            record.kind = QStringLiteral("quarantine");
            QFile file(QString::fromStdString(logFile.string()));
            // The log holds one record per line, so the encoded record is closed with a newline.
            if (file.open(QIODevice::WriteOnly))
                file.write(record.encodedLine() + '\n');
        }
        if (options.contains(QStringLiteral("saveTo")))
            world->panel->answer = world->dir / options.value(QStringLiteral("saveTo")).toString().toStdString();
        const auto crash = options.value(QStringLiteral("crashConfigured")).toBool() ? CrashReportingConfiguration::configured
                                                                                    : CrashReportingConfiguration::notConfigured;
        SettingsPorts ports{world->login, crash, world->reporter, DeletionLogExport{DeletionLog{logFile}}, world->panel};
        // Assigned after the ports are built, so that an absent option keeps the default path.
        if (options.contains(QStringLiteral("helperPath")))
            ports.helperPath = options.value(QStringLiteral("helperPath")).toString().toStdString();
        auto* vm = new SettingsViewModel(world->prefs, ports, world->notifications);
        // A QObject without a parent that an invokable method returns would otherwise belong to
        // the QML engine, whose garbage collector could delete it while models_ owns it as well.
        QQmlEngine::setObjectOwnership(vm, QQmlEngine::CppOwnership);
        worlds_.push_back(world);
        models_.push_back(std::unique_ptr<SettingsViewModel>(vm));
        // From here on the answering and counting methods mean this world. Before the first
        // makeSettings the pointer is null and they must not be called.
        last_ = world;
        return vm;
    }

    // Answers every waiting permission reading of the last view model.
    Q_INVOKABLE void answerPermission(const QString& name)
    {
        // Any name other than `denied` or `allowed` answers as not determined.
        const NotificationPermission permission = name == QLatin1String("denied") ? NotificationPermission::denied
            : name == QLatin1String("allowed")                                    ? NotificationPermission::allowed
                                                                                  : NotificationPermission::notDetermined;
        // Each call answers one waiting reading and returns false when none is left, so the loop
        // empties the queue. Waiting permission requests are then answered the same way.
        while (last_->notifications->answerRead(permission)) {
        }
        while (last_->notifications->answerRequest()) {
        }
    }
    Q_INVOKABLE int permissionReads() const { return last_->notifications->permissionReads; }
    Q_INVOKABLE int loginRegisterCalls() const { return last_->login->registerCalls; }
    Q_INVOKABLE QStringList writes() const { return last_->prefs.writes; }
    Q_INVOKABLE QStringList crashCalls() const { return last_->reporter->calls; }
    Q_INVOKABLE bool savedFileExists(const QString& name) const
    {
        // Names are taken relative to the scratch folder, the same one saveTo uses, so a test can
        // pass the same name to both.
        return std::filesystem::exists(last_->dir / name.toStdString());
    }
    Q_INVOKABLE QString clipboardText() const { return QGuiApplication::clipboard()->text(); }
    Q_INVOKABLE void setClipboardText(const QString& text) const { QGuiApplication::clipboard()->setText(text); }
    // Tells whether the platform has a separate mouse selection at all, not whether it holds text.
    // Tests can ask this before they rely on selectionText.
    Q_INVOKABLE bool hasSelection() const { return QGuiApplication::clipboard()->supportsSelection(); }
    Q_INVOKABLE QString selectionText() const { return QGuiApplication::clipboard()->text(QClipboard::Selection); }

private:
    // Everything one settings view model stands on. It is shared between worlds_ and last_, so
    // earlier view models keep their own world when a newer one is built.
    struct World {
        test::TempDir dir;
        testing::RecordingPreferences prefs;
        std::shared_ptr<testing::FakeLoginItem> login = std::make_shared<testing::FakeLoginItem>();
        std::shared_ptr<testing::CountingCrashReporter> reporter = std::make_shared<testing::CountingCrashReporter>();
        std::shared_ptr<testing::ScriptedSaveLocation> panel = std::make_shared<testing::ScriptedSaveLocation>();
        std::shared_ptr<testing::FakeNotificationAccess> notifications = std::make_shared<testing::FakeNotificationAccess>();
    };
    // View models go before the worlds they read from.
    std::vector<std::shared_ptr<World>> worlds_;
    std::vector<std::unique_ptr<SettingsViewModel>> models_;
    std::shared_ptr<World> last_;
    test::TempDir scanHome_;
    test::MemoryPreferences scanPreferences_;
    QThreadPool pool_;
    // Declared after the home, preferences and pool it is built with, so that those exist first.
    std::unique_ptr<ScanViewModel> scan_;

public:
    // The settings view models go while their worlds are still held. The scan view model goes
    // next, so it can hand no more work to the pool, and the wait then lets running work end
    // before the preferences and the scratch home are destroyed.
    ~Harness() override
    {
        models_.clear();
        scan_.reset();
        pool_.waitForDone();
    }
};

class Setup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    // Qt Quick Test calls this slot by name for each QML test file. The same harness serves them
    // all, so the scan's state and older view models carry over from file to file.
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        prepareTestEngine(*engine, QStringLiteral(SORVALINE_SCREENSHOT_DIR));
        engine->rootContext()->setContextProperty(QStringLiteral("harness"), &harness_);
    }

private:
    // The engine gets only a pointer to this member and does not own it.
    Harness harness_;
};

int main(int argc, char** argv)
{
    return runHermeticQuickTests<Setup>(argc, argv, "sorvaline_settings_qml", QUICK_TEST_SOURCE_DIR);
}

#include "SettingsQuickTestMain.moc"
