/*
 * Sends all paths to the file manager in one D-Bus call and reports through a future whether
 * something was shown. The reply handler completes the future, after trying the folder of the
 * first path if the call failed. It works on copies, so the revealer may be gone by then.
 */
#include "services/linux/FileManagerRevealer.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QPromise>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>

namespace sorvaline {

FileManagerRevealer::FileManagerRevealer(QDBusConnection bus, OpenFolder openFolder)
    : bus_(std::move(bus)), openFolder_(std::move(openFolder))
{
    if (!openFolder_)
        openFolder_ = [](const QUrl& folder) { return QDesktopServices::openUrl(folder); };
}

QFuture<bool> FileManagerRevealer::reveal(const std::vector<std::filesystem::path>& paths)
{
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    // An empty list gives a finished future holding false, and paths.front() below relies on this
    // early return.
    if (paths.empty()) {
        promise->addResult(false);
        promise->finish();
        return future;
    }
    QStringList uris;
    for (const auto& path : paths)
        uris.append(QUrl::fromLocalFile(QString::fromStdString(path.string())).toString(QUrl::FullyEncoded));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // The folder of the first file, should no file manager answer.
    const QFileInfo folder(QFileInfo(QString::fromStdString(paths.front().string())).absolutePath());
    // The watcher has no parent and deletes itself once the reply is in; deleteLater is used
    // because its own signal is still being delivered.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder, promise, openFolder = openFolder_] {
        watcher->deleteLater();
        bool shown = !watcher->isError();
        // Only a folder is handed to the URL handler: a file would be opened in its application.
        if (!shown && folder.isDir())
            shown = openFolder(QUrl::fromLocalFile(folder.absoluteFilePath()));
        promise->addResult(shown);
        promise->finish();
    });
    return future;
}

} // namespace sorvaline
