#pragma once
// The probes with which the disk accounting looks at the machine: live ones, or disabled ones that
// answer at once with nothing and start no process (for a process inside a test harness).
#include "system/DirectoryStats.h"
#include "system/DiskAccounting.h"
#include "system/PlatformLayout.h"
#include "system/ShellRunning.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorvaline {

struct AppAccounting {
    // Each function may be called from any thread.
    std::function<bool(const std::filesystem::path& home)> hasFullDiskAccess;
    std::function<std::vector<std::filesystem::path>()> otherUsers;
    DiskAccounting::Measure measure;
    DiskAccounting::StatfsUsed statfsUsed;
    std::function<std::optional<std::string>(const std::filesystem::path&)> mountSource;
    std::shared_ptr<const ShellRunning> shell;
    // When false the consumer does not account the disk at all.
    bool isEnabled = false;

    // `layout` names the users folder and decides whether Full Disk Access is a gate at all.
    static AppAccounting live(const PlatformLayout& layout, const std::filesystem::path& home);
    static AppAccounting disabled();
};

} // namespace sorvaline
