#include "vocabulary/UnavailableShell.h"

namespace sorvaline {

ShellOutcome UnavailableShell::run(const QString& program, const QStringList&,
                                   const std::optional<std::filesystem::path>&) const
{
    return std::unexpected(ShellError::launchFailed(program));
}

ShellOutcome UnavailableShell::runWithLimit(const QString& program, const QStringList&,
                                            const std::optional<std::filesystem::path>&,
                                            std::chrono::duration<double>) const
{
    return std::unexpected(ShellError::launchFailed(program));
}

ShellOutcome UnavailableShell::runWithEnvironment(const QString& program, const QStringList&,
                                                  const EnvironmentChange&) const
{
    return std::unexpected(ShellError::launchFailed(program));
}

} // namespace sorvaline
