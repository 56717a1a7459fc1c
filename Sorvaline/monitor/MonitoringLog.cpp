/*
 * Writes one info line per failure to the monitoring category, as context, then error domain and
 * code.
 */
#include "monitor/MonitoringLog.h"

namespace sorvaline {

Q_LOGGING_CATEGORY(monitoringLogger, "com.marrowfield.sorvaline.monitoring")

void logMonitoringFailure(const char* context, const MonitoringFailure& error)
{
    qCInfo(monitoringLogger).noquote().nospace() << context << ": " << error.domain << " " << error.code;
}

} // namespace sorvaline
