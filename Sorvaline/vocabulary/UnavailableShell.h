#pragma once
// A command runner that starts nothing: every request fails as a launch failure naming the program.
// The accounting of a process that runs inside a test harness uses it.
#include "system/ShellRunning.h"

namespace sorvaline {

class UnavailableShell : public ShellRunning {
public:
    ShellOutcome run(const QString& program, const QStringList& arguments,
                     const std::optional<std::filesystem::path>& workingDirectory = std::nullopt) const override;
    ShellOutcome runWithLimit(const QString& program, const QStringList& arguments,
                              const std::optional<std::filesystem::path>& workingDirectory,
                              std::chrono::duration<double> limit) const override;
    ShellOutcome runWithEnvironment(const QString& program, const QStringList& arguments,
                                    const EnvironmentChange& change) const override;
};

} // namespace sorvaline
