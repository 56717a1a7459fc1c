#pragma once
// The monitoring log: failures are logged, never shown, one line each under a fixed context text and
// with only the error's domain and code.
#include <QLoggingCategory>
#include <QString>

namespace sorvaline {

Q_DECLARE_LOGGING_CATEGORY(monitoringLogger)

struct MonitoringFailure {
    QString domain;
    qint64 code = 0;
};

void logMonitoringFailure(const char* context, const MonitoringFailure& error);

} // namespace sorvaline
