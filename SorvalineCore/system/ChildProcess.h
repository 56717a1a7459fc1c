#pragma once
// One child process with an empty standard input and both outputs captured, waited for against a
// monotonic deadline; the shared machinery of the command runner and the process inspector.
#include "files/SystemCallError.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvaline {

namespace ChildProcess {

using Seconds = std::chrono::duration<double>;

inline constexpr std::size_t defaultOutputLimit = std::size_t(64) * 1024 * 1024;

struct Request {
    std::string executable;         // a path; a relative one is taken from this process's folder
    std::vector<std::string> argv;  // argv[0] first
    std::optional<std::filesystem::path> workingDirectory;
    std::optional<Seconds> limit;   // none: the child may run for ever
    Seconds killGrace{2.0};
    std::function<void(std::int32_t pid, std::int32_t signal)> sendSignal; // none: kill(2)
    // With no limit, how long to keep reading after the child ended while a descendant still
    // holds an output open.
    Seconds outputGraceAfterExit{10.0};
    // None: the child inherits this process's environment.
    std::optional<std::vector<std::string>> environment;
    // The most bytes kept of each output; beyond it the child is killed and the run fails.
    std::size_t outputLimit = defaultOutputLimit;
};

struct Finished {
    std::int32_t status = 0; // exit code, or the signal that ended the child
    bool signalled = false;
    QByteArray standardOutput;
    QByteArray standardError;
};

struct Failure {
    enum class Kind { launchFailed, timedOut, outputTooLarge };
    Kind kind = Kind::launchFailed;
    SystemCallError error; // what a launch failed on
};

std::expected<Finished, Failure> run(const Request& request);

} // namespace ChildProcess

} // namespace sorvaline
