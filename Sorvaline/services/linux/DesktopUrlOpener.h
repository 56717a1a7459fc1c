#pragma once
// Opens a URL only when the desktop names an application for its scheme: opening through the desktop
// reports success even when nothing handles the scheme, so the handler is asked for first.
#include "system/ShellRunning.h"

#include <QUrl>

#include <functional>
#include <memory>

namespace sorvaline {

class DesktopUrlOpener {
public:
    // `open` hands the URL to the desktop; by default QDesktopServices.
    explicit DesktopUrlOpener(std::shared_ptr<const ShellRunning> shell,
                              std::function<bool(const QUrl&)> open = {});

    // The desktop's default application for the URL's scheme, or nothing.
    bool hasHandler(const QUrl& url) const;
    // False, without opening anything, when no application handles the scheme.
    bool openURLIfHandled(const QUrl& url) const;

private:
    std::shared_ptr<const ShellRunning> shell_;
    std::function<bool(const QUrl&)> open_;
};

} // namespace sorvaline
