#pragma once
// Reveals files through org.freedesktop.FileManager1's ShowItems on the session bus. Without a file
// manager on the bus it opens the folder that holds the first file, never the file itself.
#include "services/FileRevealing.h"

#include <QDBusConnection>
#include <QUrl>

#include <functional>

namespace sorvaline {

class FileManagerRevealer : public FileRevealing {
public:
    using OpenFolder = std::function<bool(const QUrl& folder)>;

    // `openFolder` defaults to the desktop's URL handler.
    explicit FileManagerRevealer(QDBusConnection bus, OpenFolder openFolder = {});

    // Runs on the thread that owns `bus`'s event loop (the GUI thread).
    QFuture<bool> reveal(const std::vector<std::filesystem::path>& paths) override;

private:
    QDBusConnection bus_;
    OpenFolder openFolder_;
};

} // namespace sorvaline
