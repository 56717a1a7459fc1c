/*
 * Joins a scan view model and an action view model over an app cache source and a log source. A
 * test passes the items in, starts the scan through `scan`, waits for it to settle and then
 * answers actions through the executor. The fakes are public so that a test can steer them and
 * read what they recorded.
 */
#pragma once
// Real scan and action view models over one scan source whose items the test sets, with an executor
// and a backup reader that answer when the test says.
#include "TempDir.h"
#include "TestItems.h"
#include "ViewModelFakes.h"
#include "viewmodels/ActionViewModel.h"
#include "viewmodels/ScanViewModel.h"

#include <memory>

namespace sorvaline::test {

struct OverviewHarness {
    TempDir home;
    std::shared_ptr<ListSource> source = std::make_shared<ListSource>(SourceID::appCaches);
    std::shared_ptr<ListSource> logs = std::make_shared<ListSource>(SourceID::logs);
    MemoryPreferences preferences;
    QThreadPool pool;
    ExecutorFactory executors;
    std::shared_ptr<FakeSafetyNet> safetyNet = std::make_shared<FakeSafetyNet>();
    std::unique_ptr<ScanViewModel> scan;
    std::unique_ptr<ActionViewModel> actions;

    // The sources get their items before the runner is built over them, and the action view model
    // comes last because it refers to the scan view model.
    OverviewHarness(std::vector<ScanItem> items, std::vector<ScanItem> logItems = {})
    {
        source->setItems(std::move(items));
        logs->setItems(std::move(logItems));
        preferences.values[QStringLiteral("developerMode")] = false;
        ScanViewModel::Ports ports;
        ports.home = home.path();
        ports.layout = PlatformLayout::forLinux(home.path());
        ports.runner = std::make_shared<ScanRunner>(std::vector<std::shared_ptr<const ScanSource>>{source, logs});
        scan = std::make_unique<ScanViewModel>(ports, preferences.ports(), &pool);
        ActionViewModel::Ports actionPorts;
        actionPorts.makeExecutor = executors.factory();
        actionPorts.readBackup = []() -> QCoro::Task<BackupStatus> { co_return BackupStatus{true, std::nullopt, true}; };
        // A fixed time keeps results from depending on the day of the run.
        actionPorts.now = [] { return epoch(); };
        actionPorts.safetyNet = safetyNet;
        actions = std::make_unique<ActionViewModel>(*scan, actionPorts);
    }
    // Also true before the first scan has started, so a wait should check for a report or a card
    // as well.
    bool settled() const { return !scan->isScanning(); }
    // Runs against the order of construction, then waits for the pool's work while the remaining
    // members still exist.
    ~OverviewHarness()
    {
        actions.reset();
        scan.reset();
        pool.waitForDone();
    }
};

} // namespace sorvaline::test
