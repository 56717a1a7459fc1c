#pragma once
// Opens a URL only when the desktop names an application for its scheme: opening through the desktop
// reports success even when nothing handles the scheme, so the handler is asked for first.
#include "system/ShellRunning.h"

#include <QThreadPool>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace sorvaline {

class DesktopUrlOpener {
public:
    // The longest the desktop may take to name a handler; past it, none counts as named.
    static constexpr std::chrono::seconds handlerQueryLimit{5};

    // `open` hands the URL to the desktop; by default QDesktopServices. The handler is asked for on
    // `pool` (the global pool when none is given).
    explicit DesktopUrlOpener(std::shared_ptr<const ShellRunning> shell, std::function<bool(const QUrl&)> open = {},
                              QThreadPool* pool = nullptr);

    // The desktop's default application for the URL's scheme, or nothing. Blocks while the desktop
    // answers, at most handlerQueryLimit.
    bool hasHandler(const QUrl& url) const;
    // Asks for the handler on the pool, then opens on the calling thread. False, without opening
    // anything, when no application handles the scheme.
    QCoro::Task<bool> openURLIfHandled(QUrl url) const;

private:
    std::shared_ptr<const ShellRunning> shell_;
    std::function<bool(const QUrl&)> open_;
    QThreadPool* pool_;
};

} // namespace sorvaline
