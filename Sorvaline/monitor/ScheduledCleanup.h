#pragma once
// Applies the user's cleanup rules without asking, as a step of the daily check: the due items go one
// by one through the action executor, and one notification says what was moved. GUI thread only.
#include "model/ScanReport.h"
#include "monitor/CleanupRun.h"
#include "monitor/Notifying.h"
#include "rules/CleanupRule.h"
#include "vocabulary/ActionPerforming.h"

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

namespace sorvaline {

class ScheduledCleanup {
public:
    using ExecutorResult = Attempt<std::shared_ptr<ActionPerforming>>;
    using MakeExecutor = std::function<QCoro::Task<ExecutorResult>()>;

    ScheduledCleanup(std::function<std::vector<CleanupRule>()> rules, std::function<bool()> isEnabled,
                     MakeExecutor makeExecutor, std::shared_ptr<Notifying> notifier, std::function<QDateTime()> now);

    QCoro::Task<CleanupRun> run(ScanReport report);
    QCoro::Task<CleanupRun> performDue(std::vector<ScanItem> due, std::shared_ptr<ActionPerforming> executor);

private:
    std::function<std::vector<CleanupRule>()> rules_;
    std::function<bool()> isEnabled_;
    MakeExecutor makeExecutor_;
    std::shared_ptr<Notifying> notifier_;
    std::function<QDateTime()> now_;
};

} // namespace sorvaline
