/*
 * Asks xdg-mime for the default application of a URL's scheme and opens the URL only when one is
 * named. The blocking form and the coroutine share one free function that needs no opener object.
 * The coroutine runs that query on the thread pool and then calls the open function, which a
 * caller can replace.
 */
#include "services/linux/DesktopUrlOpener.h"

#include <QDesktopServices>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace sorvaline {

namespace {

bool askForHandler(const ShellRunning& shell, const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty())
        return false;
    const ShellOutcome outcome = shell.runWithLimit(QStringLiteral("xdg-mime"),
                                                    {QStringLiteral("query"), QStringLiteral("default"),
                                                     QStringLiteral("x-scheme-handler/") + scheme},
                                                    std::nullopt, DesktopUrlOpener::handlerQueryLimit);
    // A zero exit status alone is not enough: the query can succeed and print nothing when no
    // default is set.
    return outcome && outcome->status == 0 && !outcome->stdout_.trimmed().isEmpty();
}

} // namespace

DesktopUrlOpener::DesktopUrlOpener(std::shared_ptr<const ShellRunning> shell, std::function<bool(const QUrl&)> open,
                                   QThreadPool* pool)
    : shell_(std::move(shell)), open_(std::move(open)), pool_(pool ? pool : QThreadPool::globalInstance())
{
    if (!open_)
        open_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool DesktopUrlOpener::hasHandler(const QUrl& url) const
{
    return askForHandler(*shell_, url);
}

QCoro::Task<bool> DesktopUrlOpener::openURLIfHandled(QUrl url) const
{
    // Copied before the first wait: the opener need not outlive the question.
    const std::shared_ptr<const ShellRunning> shell = shell_;
    const std::function<bool(const QUrl&)> open = open_;
    // The lambda holds its own copies, so the query does not depend on the opener while it runs.
    const bool handled = co_await QtConcurrent::run(pool_, [shell, url] { return askForHandler(*shell, url); });
    co_return handled && open(url);
}

} // namespace sorvaline
