#pragma once
// Runs external programs as child processes: empty standard input, both outputs read completely up
// to a size limit, and a time limit enforced by asking the child to stop and then killing it.
#include "system/ChildProcess.h"
#include "system/ShellRunning.h"

#include <QByteArray>

#include <cstdint>
#include <functional>

namespace sorvaline {

class ProcessShellRunner : public ShellRunning {
public:
    using SignalSender = std::function<void(std::int32_t pid, std::int32_t signal)>;

    // 60-second limit.
    ProcessShellRunner();
    // None, or any finite limit of zero or more seconds; anything else is invalidTimeout.
    static std::expected<ProcessShellRunner, ShellError> make(std::optional<double> timeoutSeconds);
    // For scan-time commands (60 s).
    static ProcessShellRunner standard();
    // For actions and the administrator prompt.
    static ProcessShellRunner withoutTimeout();

    std::optional<double> timeout{60.0};
    double killGrace = 2.0;
    SignalSender sendSignal = defaultSignalSender();
    // How long a call without a limit keeps reading after the child has ended, while a process it
    // left behind still holds an output open; then the call ends in timedOut.
    double outputGraceAfterExit = 10.0;
    // The most bytes kept of each output; a program that prints more is killed and the call ends in
    // outputTooLarge.
    std::size_t outputLimit = ChildProcess::defaultOutputLimit;

    ShellOutcome run(const QString& program, const QStringList& arguments,
                     const std::optional<std::filesystem::path>& workingDirectory = std::nullopt) const override;
    ShellOutcome runWithLimit(const QString& program, const QStringList& arguments,
                              const std::optional<std::filesystem::path>& workingDirectory,
                              std::chrono::duration<double> limit) const override;
    ShellOutcome runWithEnvironment(const QString& program, const QStringList& arguments,
                                    const EnvironmentChange& change) const override;
    ShellOutcome runWithEnvironmentIn(const QString& program, const QStringList& arguments,
                                      const EnvironmentChange& change,
                                      const std::filesystem::path& workingDirectory) const override;

    // UTF-8 with one U+FFFD per maximal ill-formed subpart; nothing trimmed or normalised.
    static QString decodeOutput(const QByteArray& bytes);

private:
    static SignalSender defaultSignalSender();
    ShellOutcome runBlocking(const QString& program, const QStringList& arguments,
                             const std::optional<std::filesystem::path>& workingDirectory,
                             std::optional<double> limit, const EnvironmentChange& change = {}) const;
};

} // namespace sorvaline
