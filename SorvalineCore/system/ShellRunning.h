#pragma once
// How the core runs an external program and captures what it prints.
#include "system/EnvironmentChange.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <utility>

namespace sorvaline {

struct ShellResult {
    std::int32_t status = 0; // exit code, or the number of the signal that ended the child
    QString stdout_;         // decoded as UTF-8, ill-formed sequences as U+FFFD
    QString stderr_;
    // Standard output as the child wrote it, for what decoding would change, such as paths.
    QByteArray stdoutBytes;

    ShellResult() = default;
    // From text alone, as a runner that only has text answers: the bytes are its UTF-8.
    ShellResult(std::int32_t exitStatus, QString out, QString err)
        : status(exitStatus), stdout_(std::move(out)), stderr_(std::move(err)), stdoutBytes(stdout_.toUtf8())
    {
    }
    ShellResult(std::int32_t exitStatus, QString out, QString err, QByteArray outBytes)
        : status(exitStatus), stdout_(std::move(out)), stderr_(std::move(err)), stdoutBytes(std::move(outBytes))
    {
    }
    bool operator==(const ShellResult&) const = default;
};

struct ShellError {
    // outputTooLarge: an output went past what a call keeps; the program was killed.
    enum class Kind { launchFailed, timedOut, invalidTimeout, outputTooLarge };
    Kind kind = Kind::launchFailed;
    // launchFailed: "<program>: <reason>"; timedOut and outputTooLarge: the program as given;
    // invalidTimeout: empty.
    QString detail;

    static ShellError launchFailed(QString detail) { return {Kind::launchFailed, std::move(detail)}; }
    static ShellError timedOut(QString program) { return {Kind::timedOut, std::move(program)}; }
    static ShellError invalidTimeout() { return {Kind::invalidTimeout, {}}; }
    static ShellError outputTooLarge(QString program) { return {Kind::outputTooLarge, std::move(program)}; }

    bool operator==(const ShellError&) const = default;
};

using ShellOutcome = std::expected<ShellResult, ShellError>;

// Implementations are safe to call from several threads at once; a call blocks its thread.
class ShellRunning {
public:
    virtual ~ShellRunning() = default;

    // Runs under the runner's own time limit. `program` is absolute or a bare name found on PATH.
    virtual ShellOutcome run(const QString& program, const QStringList& arguments,
                             const std::optional<std::filesystem::path>& workingDirectory = std::nullopt) const = 0;

    // The same with `limit` in place of the runner's own time limit for this call.
    virtual ShellOutcome runWithLimit(const QString& program, const QStringList& arguments,
                                      const std::optional<std::filesystem::path>& workingDirectory,
                                      std::chrono::duration<double> limit) const = 0;

    // Like run, with the child's environment changed and no working folder. A runner that cannot
    // change the environment refuses to start the program rather than run it unchanged.
    virtual ShellOutcome runWithEnvironment(const QString& program, const QStringList& arguments,
                                            const EnvironmentChange& change) const
    {
        (void)arguments;
        (void)change;
        return std::unexpected(ShellError::launchFailed(program + QStringLiteral(": the environment cannot be changed")));
    }

    // Like runWithEnvironment, in `workingDirectory`: a folder reaches the child by its bytes, which an
    // argument's text could not carry for a path that is not UTF-8.
    virtual ShellOutcome runWithEnvironmentIn(const QString& program, const QStringList& arguments,
                                              const EnvironmentChange& change,
                                              const std::filesystem::path& workingDirectory) const
    {
        (void)arguments;
        (void)change;
        (void)workingDirectory;
        return std::unexpected(ShellError::launchFailed(program + QStringLiteral(": the environment cannot be changed")));
    }
};

} // namespace sorvaline
