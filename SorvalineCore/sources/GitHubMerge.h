#pragma once
// Whether GitHub merged a pull request whose head is a worktree's HEAD, asked through the gh tool
// when the user allows it. Every failure gives no answer. Remote URLs may carry credentials: only
// the owner and name taken from them ever leave these functions, and gh's output is never kept.
#include "system/ShellRunning.h"
#include "system/ToolLocator.h"

#include <QHash>
#include <QString>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

namespace sorvaline {

inline const QString gitHubHost = QStringLiteral("github.com");

// Decides once per repository whether gh may be used and where it is; lives for one scan or one removal.
class GitHubAvailability {
public:
    GitHubAvailability(bool githubMergeCheck, std::shared_ptr<const ShellRunning> shell, ToolLocator locator);

    std::optional<std::filesystem::path> executable(const std::filesystem::path& repository);
    const ShellRunning& shell() const { return *shell_; }

    static std::optional<QString> originRepositoryPath(const std::filesystem::path& folder, const ShellRunning& shell);
    static std::optional<QString> repositoryPath(const QString& remoteURL);

private:
    bool githubMergeCheck_;
    std::shared_ptr<const ShellRunning> shell_;
    ToolLocator locator_;
    std::mutex mutex_;
    QHash<QString, std::optional<std::filesystem::path>> resolved_;
};

namespace GitHubMerge {

std::optional<QString> headCommit(const std::filesystem::path& worktree, const ShellRunning& shell);
std::optional<qint64> mergedPullRequest(const std::filesystem::path& repository, const QString& branch, const QString& head,
                                        const std::filesystem::path& gh, const ShellRunning& shell);

} // namespace GitHubMerge

} // namespace sorvaline
