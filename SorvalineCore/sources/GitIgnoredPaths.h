#pragma once
// Asking git, in a repository folder, which of some relative paths it ignores.
#include "system/ShellRunning.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <filesystem>

namespace sorvaline {

// Runs /usr/bin/git with fixed options that keep it from writing locks or running hooks and monitors.
ShellOutcome runGit(const ShellRunning& shell, const std::filesystem::path& folder, const QStringList& arguments);

struct GitIgnoredPaths {
    QSet<QString> ignored; // only paths that were asked about
    bool failed = false;   // git did not run or did not answer
};

// Nothing is run for an empty list.
GitIgnoredPaths gitIgnoredPaths(const QStringList& paths, const std::filesystem::path& repository,
                                const ShellRunning& shell);

} // namespace sorvaline
