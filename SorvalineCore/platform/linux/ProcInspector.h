#pragma once
// Answers process questions on Linux from /proc: command paths, open files, memory-mapped files and
// working folders of the user's own processes. What cannot be read is unknown, never "no".
#include "system/ProcessInspecting.h"

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvaline {

class ProcInspector : public ProcessInspecting {
public:
    struct Options {
        std::filesystem::path procRoot = "/proc";
        uid_t uid;
        // Folders searched for "<id>.desktop" to name a running application (the layout's desktop entry
        // folders); none: an application is named by its id.
        std::vector<std::filesystem::path> applicationFolders;
        // Test seams: an errno for a link read to fail with (0 reads it), and word of every link the
        // in-use check follows to its file (its mount alone settles most descriptors).
        std::function<int(const std::filesystem::path&)> linkReadFault;
        std::function<void(const std::filesystem::path&)> followed;
        Options();
    };

    ProcInspector();
    explicit ProcInspector(Options options);

    // A running application is a systemd app unit of the user's session ("app-…" or "dbus-…" under
    // app.slice), which desktops create for every launched application; its id is the unit's
    // application id, its name the desktop entry's, its process the unit's lowest id.
    std::vector<RunningApp> runningApps() const override;
    // A process's command paths are its executable and its first argument.
    ProcessQuery<bool> processPaths(const QString& fragment) const override;
    ProcessQuery<std::vector<std::int32_t>> processes(const QString& fragment) const override;
    // Working folder, executable, mapped files and open descriptors, as lsof lists them.
    ProcessQuery<std::vector<std::filesystem::path>> openPaths(std::int32_t pid) const override;
    ProcessQuery<std::optional<std::filesystem::path>> workingDirectories(std::int32_t pid) const override;
    // Among the processes we may inspect (see UseCheck): "no" only when everything each of them holds
    // is shown to lie elsewhere.
    ProcessQuery<bool> pidsUsing(const std::filesystem::path& path) const override;

    // The application id of a cgroup unit name such as "app-gnome-firefox\x2desr-4242.scope".
    static std::optional<QString> applicationID(const std::string& unit);

private:
    struct TableMatch {
        std::vector<std::int32_t> pids;
        bool unreadable = false;
    };
    TableMatch matchTable(const QString& fragment) const;

    Options options_;
};

} // namespace sorvaline
