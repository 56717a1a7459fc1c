#pragma once
// Runs one command with administrator rights behind the system's password prompt.
#include "system/ShellRunning.h"

namespace sorvaline {

struct AdminError {
    enum class Kind { failed, cancelled };
    Kind kind = Kind::failed;
    QString message; // for `failed`: a message for the user

    static AdminError failed(QString message) { return {Kind::failed, std::move(message)}; }
    static AdminError cancelled() { return {Kind::cancelled, {}}; }

    bool operator==(const AdminError&) const = default;
};

class AdminRunning {
public:
    virtual ~AdminRunning() = default;
    // On success the status is 0, stdout has one trailing line feed removed and stderr is empty.
    virtual std::expected<ShellResult, AdminError> run(const QString& program, const QStringList& arguments) const = 0;
};

} // namespace sorvaline
