/*
 * Gathers the settings page's services into one record. The crash reporter is settled here, so the
 * page gets a non-null one whichever branch supplies it, while the file dialog opens only when a
 * destination is asked for.
 */
#include "shell/LiveSettingsPorts.h"

#include "services/AppBundle.h"
#include "services/LiveCrashReporter.h"
#include "services/linux/XdgAutostartLoginItem.h"
#include "vocabulary/AppText.h"

#include <QDir>
#include <QFileDialog>
#include <QLoggingCategory>
#include <QStandardPaths>

namespace sorvaline {

namespace {

Q_LOGGING_CATEGORY(settingsPortsLog, "com.marrowfield.sorvaline.settings")

} // namespace

SettingsPorts makeLiveSettingsPorts(const AppEnvironment& environment, std::shared_ptr<CrashReporting> crashReporter)
{
    const AppBundle bundle = AppBundle::main();
    SettingsPorts ports;
    ports.loginItem = std::make_shared<XdgAutostartLoginItem>(XdgAutostartLoginItem::forThisApplication());
    // Reached when an endpoint is rejected; the reason goes to the log and building the ports
    // continues.
    ports.crashConfiguration = crashReportingConfiguration(bundle, [](const QString& reason) {
        qCWarning(settingsPortsLog, "crash-report endpoint rejected: %s", qPrintable(reason));
    });
    // A reporter passed in is kept, so a second live one is not started beside it.
    if (!crashReporter) {
        if (auto live = LiveCrashReporter::make(bundle, environment.stores.applicationSupport() / "Crash Reports",
                                                QString::fromStdString(environment.home.string())))
            crashReporter = std::shared_ptr<CrashReporting>(std::move(live));
        else
            crashReporter = std::make_shared<NoopCrashReporter>();
    }
    ports.crashReporter = std::move(crashReporter);
    ports.deletionLog = DeletionLogExport{DeletionLog{environment.stores.deletionLog()}};
    ports.savePanel = std::make_shared<FileDialogSaveLocation>();
    return ports;
}

std::optional<std::filesystem::path> FileDialogSaveLocation::chooseCSVDestination(const QString& suggestedName)
{
    // The documents location can be empty or name a folder that does not exist; the home folder
    // then takes its place. With home /home/user and the name log.csv, the dialog proposes
    // /home/user/log.csv.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    const QString chosen = QFileDialog::getSaveFileName(
        nullptr, QString(), QDir(folder).filePath(suggestedName),
        AppText::text(QStringLiteral("Comma-separated text (*.csv)")));
    // The dialog returns an empty string when the user cancels.
    if (chosen.isEmpty())
        return std::nullopt;
    return std::filesystem::path(chosen.toStdString());
}

} // namespace sorvaline
