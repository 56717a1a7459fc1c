#pragma once
// Starting work nobody awaits: the task runs on, and a failure it throws is logged, never lost.
#include <QLoggingCategory>
#include <QString>

#include <qcoro/qcorotask.h>

namespace sorvaline {

Q_DECLARE_LOGGING_CATEGORY(detachedTaskLog)

// The task has already started (tasks start eagerly); this keeps it owned until it ends.
void startDetached(QCoro::Task<> task, const char* what);

} // namespace sorvaline
