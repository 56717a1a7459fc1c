#pragma once
// Where a release build says that one of its update or crash-report settings was rejected: one line
// naming the failed check, never the value. Other builds stay quiet, like a build with no settings.
#include <QString>

#include <functional>

namespace sorvaline {

// Logs only in a release build; pass it as the `logRejection` of the configuration checks.
std::function<void(const QString&)> buildSettingRejectionLog();

} // namespace sorvaline
