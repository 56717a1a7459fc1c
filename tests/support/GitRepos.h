/*
 * Gives tests a fixture that builds git repositories in a temporary folder, and a shell wrapper
 * that can answer for chosen programs. The wrapper logs a call, offers it to the test's callback,
 * and passes it to the real runner only when the callback gives no answer. The fixture's own git
 * commands go straight to its runner, so they do not appear in a wrapper's log. The environment
 * belongs to the whole process, so SetUp saves what it replaces and TearDown puts it back.
 */
#pragma once
// Real repositories for git tests, made with the installed git under a temporary home so that no
// configuration of the machine or the user takes part.
#include "TempDir.h"

#include "system/ProcessShellRunner.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sorvaline::test {

// The real runner with chosen calls answered by the test instead, and a log of every call's arguments.
class InterceptingShell : public ShellRunning {
public:
    using Intercept = std::function<std::optional<ShellOutcome>(const QString& program, const QStringList& arguments)>;

    // Keeps a reference to the real runner, which must therefore outlive this object.
    InterceptingShell(const ShellRunning& real, Intercept intercept = {}) : real_(real), intercept_(std::move(intercept)) {}

    void setIntercept(Intercept intercept)
    {
        std::lock_guard lock(mutex_);
        intercept_ = std::move(intercept);
    }
    std::vector<QStringList> calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    ShellOutcome run(const QString& program, const QStringList& arguments,
                     const std::optional<std::filesystem::path>& workingDirectory = std::nullopt) const override
    {
        if (auto answer = intercepted(program, arguments))
            return *answer;
        return real_.run(program, arguments, workingDirectory);
    }
    ShellOutcome runWithLimit(const QString& program, const QStringList& arguments,
                              const std::optional<std::filesystem::path>& workingDirectory,
                              std::chrono::duration<double> limit) const override
    {
        if (auto answer = intercepted(program, arguments))
            return *answer;
        return real_.runWithLimit(program, arguments, workingDirectory, limit);
    }
    ShellOutcome runWithEnvironment(const QString& program, const QStringList& arguments,
                                    const EnvironmentChange& change) const override
    {
        if (auto answer = intercepted(program, arguments))
            return *answer;
        return real_.runWithEnvironment(program, arguments, change);
    }
    ShellOutcome runWithEnvironmentIn(const QString& program, const QStringList& arguments, const EnvironmentChange& change,
                                      const std::filesystem::path& workingDirectory) const override
    {
        if (auto answer = intercepted(program, arguments))
            return *answer;
        return real_.runWithEnvironmentIn(program, arguments, change, workingDirectory);
    }

private:
    // A log entry is the program followed by its arguments: git with status and -s is stored as
    // {git, status, -s}. Working directory, limit and environment are neither logged nor shown to
    // the callback.
    std::optional<ShellOutcome> intercepted(const QString& program, const QStringList& arguments) const
    {
        // The callback is copied under the lock and called outside it, so it may itself use this
        // shell, calls() or setIntercept() without deadlocking on the mutex, which is not
        // recursive. A call that has already made its copy finishes with the old callback.
        Intercept intercept;
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(QStringList{program} + arguments);
            intercept = intercept_;
        }
        return intercept ? intercept(program, arguments) : std::nullopt;
    }

    const ShellRunning& real_;
    mutable std::mutex mutex_;
    mutable std::vector<QStringList> calls_;
    Intercept intercept_;
};

class GitRepos : public ::testing::Test {
protected:
    void SetUp() override
    {
        home_ = temp_.makeDir("home");
        // The code under test inherits HOME; the real one is never read or written.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            // Copied at once, since a later setenv may invalidate the pointer; nullopt marks a
            // variable that was unset, as opposed to one set to empty text.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("HOME", home_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
        runner_.timeout = 60.0;
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    // Runs git in `dir`; a failing command fails the test.
    QString git(const std::filesystem::path& dir, const QStringList& arguments, bool mustSucceed = true) const
    {
        EnvironmentChange change{{"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE"},
                                 {"GIT_CONFIG"},
                                 {{"HOME", home_.native()},
                                  {"GIT_CONFIG_GLOBAL", (home_ / ".gitconfig-test").native()},
                                  {"GIT_CONFIG_NOSYSTEM", "1"},
                                  {"GIT_TERMINAL_PROMPT", "0"}}};
        const auto outcome = runner_.runWithEnvironment(
            QStringLiteral("/usr/bin/git"), QStringList{QStringLiteral("-C"), QString::fromStdString(dir.native())} + arguments,
            change);
        // A git that could not be run fails the test even when mustSucceed is false.
        if (!outcome) {
            ADD_FAILURE() << "git could not run: " << outcome.error().detail.toStdString();
            return {};
        }
        if (mustSucceed && outcome->status != 0)
            ADD_FAILURE() << "git " << arguments.join(u' ').toStdString() << " failed: " << outcome->stderr_.toStdString();
        // Trimming works on both ends: a status line " M README" that comes first is returned as
        // "M README". With mustSucceed false a non-zero exit status is dropped, so the caller has
        // just this text to judge by.
        return outcome->stdout_.trimmed();
    }

    // A repository with one commit on main, a local identity and no hooks.
    std::filesystem::path makeRepo(const std::filesystem::path& rel) const
    {
        const auto dir = temp_.makeDir(rel);
        git(dir, {"init", "-q", "-b", "main"});
        git(dir, {"config", "user.name", "Test"});
        git(dir, {"config", "user.email", "test@example.invalid"});
        temp_.writeFile(rel / "README", "hello\n");
        git(dir, {"add", "README"});
        git(dir, {"commit", "-q", "-m", "first"});
        return dir;
    }

    // The name may hold folders: src/a.txt creates src and is committed as "add src/a.txt".
    // Writing the content the file already has leaves nothing to commit, unless something else is
    // staged, and git's non-zero status then fails the test.
    void commitFile(const std::filesystem::path& dir, const std::string& name, const std::string& content) const
    {
        std::filesystem::create_directories((dir / name).parent_path());
        writeText(dir / name, content);
        git(dir, {"add", QString::fromStdString(name)});
        git(dir, {"commit", "-q", "-m", QString::fromStdString("add " + name)});
    }

    // Replaces what the file held. The text is written as a C string, so it ends at the first NUL
    // byte. ASSERT_NE leaves only this function: a caller such as commitFile goes on after the
    // failure.
    static void writeText(const std::filesystem::path& path, const std::string& content)
    {
        std::filesystem::create_directories(path.parent_path());
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(content.c_str(), f);
        std::fclose(f);
    }

    TempDir temp_;
    std::filesystem::path home_;
    ProcessShellRunner runner_;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace sorvaline::test
