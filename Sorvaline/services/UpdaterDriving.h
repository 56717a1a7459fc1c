#pragma once
// How the application drives an updater: start it once, then check when the user asks.
#include <QString>

#include <functional>

namespace sorvaline {

struct UpdateCheckOutcome {
    enum class Kind { upToDate, downloadReady, failed };
    Kind kind = Kind::failed;
    // downloadReady: the version and the verified file; nothing was installed or run.
    QString version;
    QString file;
    // failed: why, as one short sentence for the user.
    QString reason;

    bool operator==(const UpdateCheckOutcome&) const = default;

    static UpdateCheckOutcome failure(QString reason) { return {Kind::failed, {}, {}, std::move(reason)}; }

    // What the outcome's sheet says: the outcome, then where the download is or why the check failed
    // (empty when up to date).
    QString message() const;
    QString detail() const;
};

class UpdaterDriving {
public:
    virtual ~UpdaterDriving() = default;
    // The first handler hears whether a check is possible: first the current value, then every change,
    // each after start has returned. The second hears how each check ended.
    virtual void start(std::function<void(bool)> canCheckChanged,
                       std::function<void(const UpdateCheckOutcome&)> checked) = 0;
    virtual void checkForUpdates() = 0;
};

} // namespace sorvaline
