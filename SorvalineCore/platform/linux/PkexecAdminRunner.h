#pragma once
// Runs one command as the administrator through pkexec, for the programs it was built to allow.
#include "system/AdminRunning.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace sorvaline {

// polkit words the password dialog itself, so there is no purpose to pass. Exit status 126 is
// pkexec's answer for a dismissed dialog.
class PkexecAdminRunner : public AdminRunning {
public:
    // Only absolute paths in `allowedPrograms` are ever run; anything else fails before pkexec starts.
    PkexecAdminRunner(std::shared_ptr<const ShellRunning> shell, std::vector<std::filesystem::path> allowedPrograms,
                      QString pkexecPath = QStringLiteral("/usr/bin/pkexec"));

    std::expected<ShellResult, AdminError> run(const QString& program, const QStringList& arguments) const override;

private:
    std::shared_ptr<const ShellRunning> shell_;
    std::vector<std::filesystem::path> allowedPrograms_;
    QString pkexecPath_;
};

} // namespace sorvaline
