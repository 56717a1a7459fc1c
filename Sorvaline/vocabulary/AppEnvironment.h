#pragma once
// Every service the application layer reaches, built once at start. Copies
// share the scan runner, the store lock and the lazy caches, so a store exists at most once per
// process however many copies the view models keep. Nothing here reads a store's files until a
// store is first asked for.
#include "actions/ActionExecutor.h"
#include "actions/ArchiveError.h"
#include "actions/ArchiveStore.h"
#include "actions/QuarantineError.h"
#include "actions/QuarantineLayout.h"
#include "actions/QuarantineStore.h"
#include "actions/StoreOperationLock.h"
#include "scan/ScanRunner.h"
#include "scan/ScanSource.h"
#include "vocabulary/AppAccounting.h"
#include "async/AsyncOnce.h"
#include "system/AdminRunning.h"
#include "system/DiskSpace.h"
#include "system/PlatformLayout.h"
#include "system/ProcessInspecting.h"
#include "system/ShellRunning.h"
#include "system/StoreLocations.h"

#include <QDateTime>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorvaline {

struct AppEnvironment {
    using QuarantineCache = AsyncOnce<std::shared_ptr<QuarantineStore>, QuarantineError>;
    using ArchiveCache = AsyncOnce<std::shared_ptr<ArchiveStore>, ArchiveError>;
    using ExecutorCache = AsyncOnce<std::shared_ptr<ActionExecutor>, ActionExecutor::Error>;
    using OptionsProvider = std::function<ScanOptions()>;
    using DeveloperModeProvider = std::function<bool()>;

    std::filesystem::path home;
    std::filesystem::path xcodeAppURL;
    PlatformLayout layout;
    std::vector<std::shared_ptr<const ScanSource>> sources;
    // Commands run while looking at the disk: 60 s, then terminate, 2 s later kill.
    std::shared_ptr<const ShellRunning> scanShell;
    // Commands the user asked for: never cut off.
    std::shared_ptr<const ShellRunning> actionShell;
    std::shared_ptr<const ProcessInspecting> processes;
    std::shared_ptr<const AdminRunning> admin;
    StoreLocations stores;
    std::shared_ptr<StoreOperationLock> operationLock;
    std::function<std::optional<DiskSpace>(const std::filesystem::path&)> readDiskSpace;
    std::shared_ptr<ScanRunner> runner;
    QuarantineRootFunction quarantineRoot;
    AppAccounting accounting;
    std::shared_ptr<QuarantineCache> quarantineCache;
    std::shared_ptr<ArchiveCache> archiveCache;
    std::shared_ptr<ExecutorCache> executorCache;

    // The environment of the running application, over the user's home folder. Inside a test
    // harness the accounting is the disabled one; everything else is live.
    static AppEnvironment live();
    // The same over a given home folder and layout, with the given accounting.
    static AppEnvironment make(const std::filesystem::path& home, const PlatformLayout& layout,
                               AppAccounting accounting);

    // The archive program that came with the program in `programFolder`: the build tree's, else the
    // installed one beside it; none when neither is an executable file.
    static std::optional<std::filesystem::path> archiverBeside(const std::filesystem::path& programFolder);

    // Whether the process runs inside a test harness (the Qt Test library is loaded in it).
    static bool runsInsideTestHarness();

    // Reads the quarantine manifest; its error is passed on unchanged.
    std::expected<std::shared_ptr<QuarantineStore>, QuarantineError> makeQuarantineStore() const;
    // The one quarantine store of every copy, built on first use; a failed build is retried next time.
    std::expected<std::shared_ptr<QuarantineStore>, QuarantineError> quarantineStore() const;
    // Reads the archive manifest and repairs what an interrupted run left; errors are passed on unchanged.
    std::expected<std::shared_ptr<ArchiveStore>, ArchiveError> makeArchiveStore() const;
    std::expected<std::shared_ptr<ArchiveStore>, ArchiveError> archiveStore() const;
    // Over the two cached stores, so the executor and the safety net share them. The re-validation scans
    // run with the scan runner's commands and the options and mode the providers give at that moment.
    std::expected<std::shared_ptr<ActionExecutor>, ActionExecutor::Error>
    makeActionExecutor(OptionsProvider options, DeveloperModeProvider developerMode) const;
    // The one executor of every copy; the providers of the first successful build are the ones it keeps.
    std::expected<std::shared_ptr<ActionExecutor>, ActionExecutor::Error>
    executor(OptionsProvider options, DeveloperModeProvider developerMode) const;
};

} // namespace sorvaline
