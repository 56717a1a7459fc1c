/*
 * Fills the same set of probes in two ways, so consumers call them without knowing which they
 * hold. live() binds them to the real system checks, while disabled() gives each a callable that
 * returns an empty or false answer, since calling an unset std::function would throw.
 */
#include "vocabulary/AppAccounting.h"

#include "vocabulary/UnavailableShell.h"
#include "system/FileSystemStats.h"
#include "system/FullDiskAccessProbe.h"
#include "system/ProcessShellRunner.h"

namespace sorvaline {

AppAccounting AppAccounting::live(const PlatformLayout& layout, const std::filesystem::path& home)
{
    AppAccounting accounting;
    // The layout is captured by value because the probe outlives this call and the reference
    // passed in.
    accounting.hasFullDiskAccess = [layout](const std::filesystem::path& homeFolder) {
        return FullDiskAccessProbe::hasFullDiskAccess(layout, homeFolder);
    };
    // Both paths are copied for the same reason; of the layout only the users folder is kept.
    accounting.otherUsers = [home, usersFolder = layout.usersFolder] {
        return DiskAccounting::otherUserHomes(home, usersFolder);
    };
    accounting.measure = &DiskAccounting::measureOnOwnVolume;
    accounting.statfsUsed = [](const std::filesystem::path& path) { return statfsUsedBytes(path); };
    accounting.mountSource = [](const std::filesystem::path& path) { return statfsMountSource(path); };
    accounting.shell = std::make_shared<ProcessShellRunner>(ProcessShellRunner::standard());
    accounting.isEnabled = true;
    return accounting;
}

AppAccounting AppAccounting::disabled()
{
    AppAccounting accounting;
    accounting.hasFullDiskAccess = [](const std::filesystem::path&) { return false; };
    accounting.otherUsers = [] { return std::vector<std::filesystem::path>{}; };
    accounting.measure = [](const std::filesystem::path&, std::stop_token) { return DirectoryStats{}; };
    accounting.statfsUsed = [](const std::filesystem::path&) { return std::optional<std::int64_t>{}; };
    accounting.mountSource = [](const std::filesystem::path&) { return std::optional<std::string>{}; };
    // Keeps the pointer non-null, as in the live set.
    accounting.shell = std::make_shared<UnavailableShell>();
    accounting.isEnabled = false;
    return accounting;
}

} // namespace sorvaline
