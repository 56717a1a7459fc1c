#pragma once
// Whether a worktree's HEAD is on the repository's default branch or on a remote branch, as git
// answers it. Never throws: a git that does not answer gives no branch or an unknown integration.
#include "model/Integration.h"
#include "system/ShellRunning.h"

#include <QStringList>

#include <filesystem>
#include <optional>

namespace sorvaline::IntegrationCheck {

std::optional<QString> remoteDefaultBranch(const std::filesystem::path& repository, const ShellRunning& shell);
std::optional<QString> defaultBranch(const std::filesystem::path& repository, const ShellRunning& shell);
Integration evaluate(const std::filesystem::path& worktree, const std::optional<QString>& branch,
                     const std::optional<QString>& defaultBranch, const ShellRunning& shell);

// Lines trimmed of spaces and tabs, empty ones dropped.
QStringList refLines(const QString& text);
bool containsDefaultBranch(const QStringList& lines, const std::optional<QString>& branch, const QString& defaultBranch);

} // namespace sorvaline::IntegrationCheck
