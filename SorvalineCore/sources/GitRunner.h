#pragma once
// The only ways git is run: a fixed program, options that keep a check from writing or running
// the repository's hooks and monitors, and an environment that cannot redirect it elsewhere.
#include "sources/GitError.h"
#include "system/ShellRunning.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <semaphore>

namespace sorvaline {

inline const QString gitProgram = QStringLiteral("/usr/bin/git");
const QStringList& safeGitPrefix();
// Inherited variables that would point git at another repository, index or configuration are
// dropped, and git never waits for a password.
const EnvironmentChange& gitEnvironment();

std::expected<ShellResult, GitError> runGit(const std::filesystem::path& directory, const QStringList& arguments,
                                            const ShellRunning& shell);
ShellOutcome gitWorktreePrune(const QString& repositoryPath, const ShellRunning& shell);
// Run inside the worktree, which git finds as "." there: its path reaches git as bytes, never as text.
ShellOutcome gitWorktreeRemove(const std::filesystem::path& worktree, const ShellRunning& shell);

struct IgnoredPaths {
    QSet<QString> ignored;
    bool failed = false;
    bool operator==(const IgnoredPaths&) const = default;
};
IgnoredPaths gitIgnoredPaths(const QStringList& paths, const std::filesystem::path& repository, const ShellRunning& shell);

// How many git processes a source runs at once from the scan's threads: enough to hide each one's
// start-up, few enough that a home of a thousand repositories does not start a thousand together.
class GitSlots {
public:
    GitSlots() : slots_(atOnce()) {}
    static std::ptrdiff_t atOnce();

    // `work` once a slot is free; the slot is held until it returns.
    template <class Work>
    auto run(Work&& work)
    {
        slots_.acquire();
        struct Release {
            std::counting_semaphore<>& slots;
            ~Release() { slots.release(); }
        } release{slots_};
        return work();
    }

private:
    std::counting_semaphore<> slots_;
};

// A line of git output without the spaces and tabs around it.
QString trimSpacesAndTabs(const QString& line);

} // namespace sorvaline
