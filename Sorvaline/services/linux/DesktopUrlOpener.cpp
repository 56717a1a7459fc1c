#include "services/linux/DesktopUrlOpener.h"

#include <QDesktopServices>

namespace sorvaline {

DesktopUrlOpener::DesktopUrlOpener(std::shared_ptr<const ShellRunning> shell, std::function<bool(const QUrl&)> open)
    : shell_(std::move(shell)), open_(std::move(open))
{
    if (!open_)
        open_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool DesktopUrlOpener::hasHandler(const QUrl& url) const
{
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty())
        return false;
    const ShellOutcome outcome = shell_->run(QStringLiteral("xdg-mime"),
                                             {QStringLiteral("query"), QStringLiteral("default"),
                                              QStringLiteral("x-scheme-handler/") + scheme});
    return outcome && outcome->status == 0 && !outcome->stdout_.trimmed().isEmpty();
}

bool DesktopUrlOpener::openURLIfHandled(const QUrl& url) const
{
    return hasHandler(url) && open_(url);
}

} // namespace sorvaline
