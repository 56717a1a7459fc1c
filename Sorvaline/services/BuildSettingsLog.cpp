/*
 * Outside a release build the result is an empty function, which crashReportingConfiguration()
 * tests for before calling; calling it untested would throw.
 */
#include "services/BuildSettingsLog.h"

#include "services/AppBundle.h"

#include <QLoggingCategory>

namespace sorvaline {

namespace {
Q_LOGGING_CATEGORY(settingsLog, "com.marrowfield.sorvaline.buildsettings")
} // namespace

std::function<void(const QString&)> buildSettingRejectionLog()
{
    if (!AppBundle::isReleaseBuild())
        return {};
    return [](const QString& line) { qCWarning(settingsLog).noquote() << line; };
}

} // namespace sorvaline
