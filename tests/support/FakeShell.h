/*
 * Answers shell commands from outcomes a test has recorded and starts no process. The run methods
 * pack their arguments into one call record and hand it to a single private lookup, which logs the
 * call and then chooses the outcome. Recorded answers match on program and arguments only; a
 * folder, environment or time limit can be checked through the log or told apart by a handler.
 */
#pragma once
// A scripted ShellRunning for tests: answers recorded per command line, and a log of every call.
#include "system/ShellRunning.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace sorvaline::test {

// Whatever a run method does not take stays empty, so a logged call shows how it was made.
struct ShellCall {
    QString program;
    QStringList arguments;
    std::optional<std::filesystem::path> workingDirectory;
    std::optional<double> limitSeconds; // set for runWithLimit only
    std::optional<EnvironmentChange> environment; // set for runWithEnvironment only

    // Compares each field, so an expected call must also name the right folder, limit and
    // environment.
    bool operator==(const ShellCall&) const = default;
};

// Lookup order: an exact program-and-arguments answer, then a program-only answer, then the handler,
// then the fallback (launchFailed unless set). Safe to call from several threads at once.
class FakeShell : public ShellRunning {
public:
    using Handler = std::function<std::optional<ShellOutcome>(const ShellCall&)>;

    // The trailing underscores are needed because stdout and stderr are macros in the C library.
    // The status comes last here but first in the result.
    static ShellResult result(QString stdout_, QString stderr_ = {}, std::int32_t status = 0)
    {
        return ShellResult{status, std::move(stdout_), std::move(stderr_)};
    }

    // Answers are appended and the first match wins, so a second one for the same command has no
    // effect. An answer is not used up by a call.
    void on(const QString& program, const QStringList& arguments, ShellOutcome outcome)
    {
        std::lock_guard lock(mutex_);
        exact_.push_back({program, arguments, std::move(outcome)});
    }
    void onProgram(const QString& program, ShellOutcome outcome)
    {
        std::lock_guard lock(mutex_);
        byProgram_.push_back({program, {}, std::move(outcome)});
    }
    // Replaces any earlier handler. One that returns nullopt passes the call on to the fallback.
    void setHandler(Handler handler)
    {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }
    void setFallback(ShellOutcome outcome)
    {
        std::lock_guard lock(mutex_);
        fallback_ = std::move(outcome);
    }

    std::vector<ShellCall> calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::size_t callCount() const
    {
        std::lock_guard lock(mutex_);
        return calls_.size();
    }

    ShellOutcome run(const QString& program, const QStringList& arguments,
                     const std::optional<std::filesystem::path>& workingDirectory = std::nullopt) const override
    {
        return answer({program, arguments, workingDirectory, std::nullopt, std::nullopt});
    }

    ShellOutcome runWithEnvironment(const QString& program, const QStringList& arguments,
                                    const EnvironmentChange& change) const override
    {
        return answer({program, arguments, std::nullopt, std::nullopt, change});
    }

    ShellOutcome runWithEnvironmentIn(const QString& program, const QStringList& arguments,
                                      const EnvironmentChange& change,
                                      const std::filesystem::path& workingDirectory) const override
    {
        return answer({program, arguments, workingDirectory, std::nullopt, change});
    }

    ShellOutcome runWithLimit(const QString& program, const QStringList& arguments,
                              const std::optional<std::filesystem::path>& workingDirectory,
                              std::chrono::duration<double> limit) const override
    {
        // The sign bit also catches -0.0, which a comparison with zero would let through. NaN and
        // infinity are refused as well, while 0.0 is accepted.
        const double seconds = limit.count();
        // Like the real runner: a bad limit is refused before anything would start, and is not logged.
        if (std::signbit(seconds) || !std::isfinite(seconds))
            return std::unexpected(ShellError::invalidTimeout());
        return answer({program, arguments, workingDirectory, seconds, std::nullopt});
    }

private:
    struct Answer {
        QString program;
        // Left empty for program-only answers, whose lookup ignores it.
        QStringList arguments;
        ShellOutcome outcome;
    };

    ShellOutcome answer(ShellCall call) const
    {
        // A copy, so replacing the handler from another thread, or from within the handler, cannot
        // destroy the one that is running.
        Handler handler;
        {
            std::lock_guard lock(mutex_);
            // Logged before the search, so unanswered calls appear too and a handler that reads
            // the log finds its own call there.
            calls_.push_back(call);
            for (const auto& a : exact_)
                if (a.program == call.program && a.arguments == call.arguments)
                    return a.outcome;
            for (const auto& a : byProgram_)
                if (a.program == call.program)
                    return a.outcome;
            handler = handler_;
        }
        // The handler runs unlocked so that it may block or call back into the fake.
        if (handler)
            if (auto outcome = handler(call))
                return *outcome;
        // Locked again after the handler, so a fallback that the handler has just set already
        // applies to this call.
        std::lock_guard lock(mutex_);
        if (fallback_)
            return *fallback_;
        // Names the program, as in "git: no answer recorded", so a failing test shows which
        // command lacked an answer.
        return std::unexpected(ShellError::launchFailed(call.program + QStringLiteral(": no answer recorded")));
    }

    mutable std::mutex mutex_;
    mutable std::vector<ShellCall> calls_;
    std::vector<Answer> exact_;
    std::vector<Answer> byProgram_;
    Handler handler_;
    std::optional<ShellOutcome> fallback_;
};

} // namespace sorvaline::test
