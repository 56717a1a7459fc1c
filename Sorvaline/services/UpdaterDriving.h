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

    bool operator==(const UpdateCheckOutcome&) const = default;

    // What the update dialog says.
    QString message() const;
};

class UpdaterDriving {
public:
    virtual ~UpdaterDriving() = default;
    // The handler hears whether a check is possible: first the current value, then every change, each
    // after start has returned.
    virtual void start(std::function<void(bool)> canCheckChanged) = 0;
    virtual void checkForUpdates() = 0;
};

} // namespace sorvaline
