// Runs the overview's view tests with the Sorvaline module, and gives the page test real scan and
// action view models over a scan source it fills.
#include "DesignSystem.h"
#include "QuickTestHost.h"
#include "OverviewHarness.h"
#include "testing/GatedSafetyNet.h"
#include "viewmodels/QuarantineViewModel.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(SorvalinePlugin)

using namespace sorvaline;
using namespace sorvaline::test;

// One scan's worth of view models at a time.
class PageFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(sorvaline::ScanViewModel* scan READ scan NOTIFY changed)
    Q_PROPERTY(sorvaline::ActionViewModel* actions READ actions NOTIFY changed)
    // A real quarantine view model over a safety net in memory that answers at once.
    Q_PROPERTY(sorvaline::QuarantineViewModel* quarantine READ quarantine NOTIFY changed)

public:
    QuarantineViewModel* quarantine() const { return quarantine_.get(); }
    // How often the quarantine was read since the last start.
    Q_INVOKABLE int quarantineReads() const { return safetyNet_ ? int(safetyNet_->calls.count(QStringLiteral("quarantine"))) : 0; }
    // Puts that many entries of 600 MB each in the safety net and has the view model read them.
    Q_INVOKABLE void fillQuarantine(int count)
    {
        for (int i = 0; i < count; ++i) {
            QuarantineEntry entry;
            entry.id = QUuid::createUuid();
            entry.title = QStringLiteral("Caches %1").arg(i + 1);
            entry.bytes = 600'000'000;
            entry.movedAt = QDateTime::currentDateTimeUtc().addSecs(-3600);
            entry.state = QuarantineEntryState::committed;
            safetyNet_->quarantine.push_back(entry);
        }
        quarantine_->startLoad();
    }
    ScanViewModel* scan() const { return harness_ ? harness_->scan.get() : nullptr; }
    ActionViewModel* actions() const { return harness_ ? harness_->actions.get() : nullptr; }

    // App caches, logs and a locked cache; the scan starts unless told not to.
    Q_INVOKABLE void start(bool scanNow)
    {
        harness_.reset();
        harness_ = std::make_unique<OverviewHarness>(
            std::vector<ScanItem>{recommended("cache", 1'200'000'000), recommended("cache2", 300'000'000),
                                  lockedItem(recommended("slack", 450'000'000), QStringLiteral("Quit Slack first"))},
            std::vector<ScanItem>{makeItem("log", 80'000'000, ActionKind::removeRegenerable(safePattern),
                                           std::nullopt, SourceID::logs)});
        harness_->executors.immediate = true;
        quarantine_.reset();
        safetyNet_ = std::make_shared<sorvaline::testing::GatedSafetyNet>();
        safetyNet_->gated = false;
        quarantine_ = std::make_unique<QuarantineViewModel>(safetyNet_);
        Q_EMIT changed();
        if (scanNow)
            harness_->scan->startScan();
    }
    Q_INVOKABLE bool settled() const { return harness_ && harness_->settled(); }
    Q_INVOKABLE int pendingItems() const { return harness_ ? int(harness_->executors.executor->pending.size()) : 0; }
    // Answers the oldest waiting item as removed for good.
    Q_INVOKABLE void removeNext(double bytes)
    {
        harness_->executors.executor->release(ActionOutcome{ActionOutcome::Deleted{static_cast<std::int64_t>(bytes)}});
    }
    Q_INVOKABLE void stop()
    {
        harness_.reset();
        quarantine_.reset();
        safetyNet_.reset();
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    std::unique_ptr<OverviewHarness> harness_;
    std::shared_ptr<sorvaline::testing::GatedSafetyNet> safetyNet_;
    std::unique_ptr<QuarantineViewModel> quarantine_;
};

class Setup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        prepareTestEngine(*engine, QStringLiteral(SORVALINE_SCREENSHOT_DIR));
        engine->rootContext()->setContextProperty(QStringLiteral("pageFixture"), &fixture_);
    }
    void cleanupTestCase() { fixture_.stop(); }

private:
    PageFixture fixture_;
};

int main(int argc, char** argv)
{
    return runHermeticQuickTests<Setup>(argc, argv, "sorvaline_overview_qml", QUICK_TEST_SOURCE_DIR);
}

#include "OverviewQuickMain.moc"
