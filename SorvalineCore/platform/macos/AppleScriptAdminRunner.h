#pragma once
// Runs one command with administrator rights through osascript, whose password dialog names the
// purpose the runner was built with.
#include "system/AdminRunning.h"

#include <memory>

namespace sorvaline {

class AppleScriptAdminRunner : public AdminRunning {
public:
    AppleScriptAdminRunner(std::shared_ptr<const ShellRunning> shell, QString purpose);

    std::expected<ShellResult, AdminError> run(const QString& program, const QStringList& arguments) const override;

    // The one-line script that runs the shell-quoted command behind the given prompt.
    static QString script(const QString& program, const QStringList& arguments, const QString& prompt);
    // What a failed osascript run means, from its status and error output.
    static AdminError errorFromOutput(std::int32_t status, const QString& standardError);

private:
    std::shared_ptr<const ShellRunning> shell_;
    QString purpose_;
};

} // namespace sorvaline
