#pragma once
// A real Docker engine for one test: Debian's dockerd, run as root in a mount namespace of its own so
// that its mounts and run-time files go with it, keeping its data, state, pid file and socket under a
// temporary folder, with no network set-up and no registry. Stopped by its pid, and checked to leave
// nothing behind.
#include "TempDir.h"

#include "system/ShellRunning.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace sorvaline::test {

class DockerEngine {
public:
    // Debian's engine and client, where docker.io puts them.
    static constexpr const char* daemonPath = "/usr/sbin/dockerd";
    static constexpr const char* debianClient = "/usr/bin/docker";

    // Starts the engine and waits until it answers; `skipReason` says why it did not.
    DockerEngine();
    ~DockerEngine();
    DockerEngine(const DockerEngine&) = delete;
    DockerEngine& operator=(const DockerEngine&) = delete;

    bool running() const { return pid_ > 0 && skipReason_.empty(); }
    const std::string& skipReason() const { return skipReason_; }
    // As root the engine must run: a missing engine or client is a failure, not a reason to skip.
    const std::string& failure() const { return failure_; }
    // What a client needs to reach this engine: DOCKER_HOST and DOCKER_CONFIG of this process, set
    // while the engine lives, so that programs run through the core's runner reach it too.
    QString host() const;
    const TempDir& folder() const { return folder_; }

    // Runs a client against this engine; a failure to start or a non-zero status is a failure.
    ShellOutcome client(const QString& docker, const QStringList& arguments) const;
    // The same, each non-empty line of standard output.
    QStringList lines(const QString& docker, const QStringList& arguments) const;

    // Stops the engine by its pid; whether it ended and left no process and no mount behind, in this
    // process's mount namespace and in the engine's own.
    std::string stop();

private:
    std::string start();
    bool inOwnNamespace() const;
    std::string leftInNamespace();

    TempDir folder_;
    pid_t pid_ = -1;
    // The engine's mount namespace, held open while it runs and read once it ended.
    int namespaceFd_ = -1;
    std::string skipReason_;
    std::string failure_;
    QByteArray savedHost_;
    QByteArray savedConfig_;
    bool hadHost_ = false;
    bool hadConfig_ = false;
};

} // namespace sorvaline::test
