#pragma once
// Whether one application is running and what its processes hold open, asked once per scan or removal.
#include "system/AgentApp.h"
#include "system/ProcessInspecting.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace sorvaline {

// Each answer is asked of the inspector on first read and kept for the life of the instance, so an
// unknown answer keeps its items locked until the next scan makes a new instance. Not thread-safe:
// one instance belongs to one task.
class AppActivity {
public:
    AppActivity(AgentApp app, std::shared_ptr<const ProcessInspecting> processes);

    const AgentApp& app() const { return app_; }

    const ProcessQuery<bool>& isRunning();
    // Ascending, without duplicates.
    const ProcessQuery<std::vector<std::int32_t>>& pids();
    // Symbolic links resolved; duplicates kept.
    const ProcessQuery<std::vector<std::filesystem::path>>& openPaths();
    // Every equivalent form of each process's working folder.
    const ProcessQuery<std::vector<std::filesystem::path>>& workingDirectories();

    // The running text, the could-not-check text, or none when the application is known not to run.
    std::optional<QString> runningLockReason();
    // `message` when something at or under `urls` is held open; the could-not-check text when unknown.
    std::optional<QString> openFilesLockReason(const std::vector<std::filesystem::path>& urls, const QString& message);

private:
    AgentApp app_;
    std::shared_ptr<const ProcessInspecting> processes_;
    std::optional<ProcessQuery<bool>> isRunning_;
    std::optional<ProcessQuery<std::vector<std::int32_t>>> pids_;
    std::optional<ProcessQuery<std::vector<std::filesystem::path>>> openPaths_;
    std::optional<ProcessQuery<std::vector<std::filesystem::path>>> workingDirectories_;
};

// Whether an open path equals one of the locations (links resolved) or lies below one.
bool containsOpenPath(const std::vector<std::filesystem::path>& urls,
                      const std::vector<std::filesystem::path>& openPaths);

// The forms under which a folder may appear in process listings: as given, resolved, and with
// "/private" in front of a resolved /tmp, /var or /etc path; sorted, without duplicates.
std::vector<std::filesystem::path> equivalentPaths(const std::filesystem::path& url);

} // namespace sorvaline
