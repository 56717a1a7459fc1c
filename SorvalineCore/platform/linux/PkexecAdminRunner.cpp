/*
 * Runs a program through pkexec, but only one whose absolute path was given at construction. The
 * outcome comes back either as output or as an AdminError that tells a dismissed dialog from a
 * failure.
 */
#include "platform/linux/PkexecAdminRunner.h"

#include <algorithm>

namespace sorvaline {

namespace {

constexpr std::int32_t dialogDismissed = 126;

} // namespace

PkexecAdminRunner::PkexecAdminRunner(std::shared_ptr<const ShellRunning> shell,
                                     std::vector<std::filesystem::path> allowedPrograms, QString pkexecPath)
    : shell_(std::move(shell)), pkexecPath_(std::move(pkexecPath))
{
    // Relative entries are dropped silently, and an empty list refuses every program.
    for (auto& program : allowedPrograms)
        if (program.is_absolute())
            allowedPrograms_.push_back(std::move(program));
}

std::expected<ShellResult, AdminError> PkexecAdminRunner::run(const QString& program, const QStringList& arguments) const
{
    // Compared as given: pkexec runs exactly this path, so no other spelling may slip through.
    const std::filesystem::path path(program.toStdString());
    if (!path.is_absolute() || std::ranges::find(allowedPrograms_, path) == allowedPrograms_.end())
        return std::unexpected(AdminError::failed(program + QStringLiteral(" may not run with administrator rights")));

    QStringList pkexecArguments{program};
    pkexecArguments.append(arguments);
    const auto outcome = shell_->run(pkexecPath_, pkexecArguments);
    if (!outcome)
        return std::unexpected(AdminError::failed(QStringLiteral("pkexec could not start")));
    // Tested before the general non-zero case, which would otherwise report a dismissal as a
    // failure.
    if (outcome->status == dialogDismissed)
        return std::unexpected(AdminError::cancelled());
    if (outcome->status != 0) {
        const QString message = outcome->stderr_.trimmed();
        // Blank error output says nothing to the user, so the status is named instead.
        if (!message.isEmpty())
            return std::unexpected(AdminError::failed(message));
        return std::unexpected(AdminError::failed(QStringLiteral("pkexec exited with status ") + QString::number(outcome->status)));
    }
    QString output = outcome->stdout_;
    // Drops one final newline at most: "a\n\n" becomes "a\n", while "a\r\n" stays whole.
    if (output.endsWith(u'\n') && !output.endsWith(QStringLiteral("\r\n")))
        output.chop(1);
    // Error output of a successful run is not passed on.
    return ShellResult{0, output, {}};
}

} // namespace sorvaline
