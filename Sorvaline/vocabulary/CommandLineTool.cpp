/*
 * Works out where the helper sits, from a bundle path or from the running program's folder, and
 * words the command that links it. The fixed texts are function-local statics, built on first
 * call, so the returned references stay valid until the program exits.
 */
#include "vocabulary/CommandLineTool.h"

#include "model/ProductIdentity.h"
#include "vocabulary/AgentSetup.h"
#include "vocabulary/AppText.h"

#include <QCoreApplication>

namespace sorvaline {

const QString& CommandLineTool::helperRelativePath()
{
    static const QString path = QStringLiteral("Contents/Helpers/") + ProductIdentity::commandLineToolName;
    return path;
}

const QString& CommandLineTool::installPath()
{
    static const QString path = QStringLiteral("/usr/local/bin/") + ProductIdentity::commandLineToolName;
    return path;
}

const QString& CommandLineTool::installNote()
{
    // Translated once, at the first call, and kept in that language afterwards.
    static const QString note = AppText::text(
        QStringLiteral("Asks for your password: /usr/local/bin belongs to the system. Run it again if you move the app."));
    return note;
}

std::filesystem::path CommandLineTool::helperURL() const
{
    // The relative path must not start with a slash, or the join would discard the bundle path.
    return bundleURL / helperRelativePath().toStdString();
}

QString CommandLineTool::linkCommand(const std::filesystem::path& helper)
{
    // mkdir -p accepts an existing folder and ln -sf replaces an existing link, so the command can
    // be repeated.
    return QStringLiteral("sudo mkdir -p /usr/local/bin && sudo ln -sf ")
        + shellQuoted(QString::fromStdString(helper.string())) + QLatin1Char(' ') + installPath();
}

const QUrl& fullDiskAccessSettingsURL()
{
    static const QUrl url(QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"));
    return url;
}

std::filesystem::path installedHelperPath()
{
    // Needs a QCoreApplication. A program in /usr/bin gives /usr/libexec/sorvaline/sorvaline.
    const std::filesystem::path programFolder = QCoreApplication::applicationDirPath().toStdString();
    return (programFolder.parent_path() / "libexec" / ProductIdentity::commandLineToolName.toStdString()
            / ProductIdentity::commandLineToolName.toStdString())
        .lexically_normal();
}

} // namespace sorvaline
