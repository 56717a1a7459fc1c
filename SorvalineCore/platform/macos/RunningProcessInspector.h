#pragma once
// Answers process questions from one run of ps or lsof each, parsing their output; whatever does
// not settle a question is unknown.
#include "system/CaptureOutput.h"
#include "system/OpenFileProbe.h"
#include "system/ProcessInspecting.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvaline {

class RunningProcessInspector : public ProcessInspecting {
public:
    using Capture = std::function<std::optional<CaptureOutput>(const std::string& executable,
                                                               const std::vector<std::string>& arguments)>;
    using IsAlive = std::function<bool(std::int32_t pid)>;
    using RunningApps = std::function<std::vector<RunningApp>()>;
    using PathKindReader = std::function<OpenFileProbe::PathKind(const std::filesystem::path&)>;

    // `runningApps` is the workspace's list, which only the application layer can read; none gives
    // an empty list.
    RunningProcessInspector(Capture capture, IsAlive isAlive, RunningApps runningApps = {});

    std::vector<RunningApp> runningApps() const override;
    ProcessQuery<bool> processPaths(const QString& fragment) const override;
    ProcessQuery<std::vector<std::int32_t>> processes(const QString& fragment) const override;
    ProcessQuery<std::vector<std::filesystem::path>> openPaths(std::int32_t pid) const override;
    ProcessQuery<std::optional<std::filesystem::path>> workingDirectories(std::int32_t pid) const override;
    ProcessQuery<bool> pidsUsing(const std::filesystem::path& path) const override;

    // Rows of "ps -axo pid=,comm=" that parse, in output order.
    static std::vector<ProcessEntry> parseProcessTable(const QString& output);

private:
    Capture capture_;
    IsAlive isAlive_;
    RunningApps runningApps_;
    PathKindReader pathKind_ = &OpenFileProbe::pathKind;
};

// Runs a tool by its path (no search path) with an empty input and returns its status and outputs;
// none when it cannot start, is ended by a signal, or overruns the inspector's time bound.
std::optional<CaptureOutput> captureOutput(const std::string& executable, const std::vector<std::string>& arguments);

// kill(pid, 0): a process we may not signal still exists.
bool processIsAlive(std::int32_t pid);

} // namespace sorvaline
