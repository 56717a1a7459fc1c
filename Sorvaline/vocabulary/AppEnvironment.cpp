/*
 * Wires the services together: live() settles the home folder, the layout and the accounting, and
 * make() builds the rest from them. The make...Store and makeActionExecutor methods open a new
 * object on each call, while quarantineStore(), archiveStore() and executor() go through the
 * caches that make() creates. Building the executor asks for both cached stores first, so its
 * first use may also open them.
 */
#include "vocabulary/AppEnvironment.h"

#include "actions/ItemRevalidator.h"
#include "platform/ThisMachine.h"
#include "vocabulary/BuildSettings.h"
#include "registry/DefaultSources.h"
#include "system/DiskSpaceReader.h"
#include "system/ProcessShellRunner.h"
#include "system/ToolLocator.h"
#include "texts/Copy.h"

#include <QCoreApplication>
#include <QDir>

#include <dlfcn.h>

namespace sorvaline {

// The lookup covers the program and the libraries loaded with global visibility. The name is the
// mangled form of that exact signature, so it must match it letter for letter.
bool AppEnvironment::runsInsideTestHarness()
{
    // QTest::qExec(QObject*, int, char**): present exactly when the test library is loaded.
    return dlsym(RTLD_DEFAULT, "_ZN5QTest5qExecEP7QObjectiPPc") != nullptr;
}

AppEnvironment AppEnvironment::live()
{
    // Actions refuse a path that runs through a link, so a home reached through one (a linked /home) is
    // taken as the folder it resolves to.
    const QString resolvedHome = QDir(QDir::homePath()).canonicalPath();
    // canonicalPath() answers with an empty string when the folder does not exist; the unresolved
    // home path is then used.
    const std::filesystem::path home = (resolvedHome.isEmpty() ? QDir::homePath() : resolvedHome).toStdString();
    PlatformLayout layout = PlatformLayout::current(home);
    // A program run from its build tree or moved with its helpers finds the archiver where it is.
    if (QCoreApplication::instance()) {
        // applicationDirPath() needs an application object, hence the check above. When no
        // archiver is found beside the program, the layout keeps the one it came with.
        if (auto archiver = archiverBeside(QCoreApplication::applicationDirPath().toStdString()))
            layout.archivePrograms.archiver = std::move(*archiver);
    }
    // The layout is handed on only after its archiver is settled, because make() copies it and the
    // archive store later reads the program from that copy.
    return make(home, layout, runsInsideTestHarness() ? AppAccounting::disabled() : AppAccounting::live(layout, home));
}

std::optional<std::filesystem::path> AppEnvironment::archiverBeside(const std::filesystem::path& programFolder)
{
    // Joined to an empty folder, a relative path would be looked up from the current working
    // directory.
    if (programFolder.empty())
        return std::nullopt;
    for (const char* relative : {BuildSettings::archiverInBuildTree, BuildSettings::archiverInstalled}) {
        // Folds ".." by text alone, without following links: /a/b/../c becomes /a/c.
        const std::filesystem::path candidate = (programFolder / relative).lexically_normal();
        if (isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

AppEnvironment AppEnvironment::make(const std::filesystem::path& home, const PlatformLayout& layout,
                                    AppAccounting accounting)
{
    AppEnvironment env;
    env.home = home;
    env.xcodeAppURL = "/Applications/Xcode.app/";
    env.layout = layout;
    env.sources = DefaultSources::make(&isExecutableFile);
    env.scanShell = std::make_shared<ProcessShellRunner>(ProcessShellRunner::standard());
    env.actionShell = std::make_shared<ProcessShellRunner>(ProcessShellRunner::withoutTimeout());
    env.processes = ThisMachine::processInspector(layout);
    // Shares the action shell, so that member must be set before this line.
    env.admin = ThisMachine::adminRunner(layout, env.actionShell, Copy::snapshotAdminPurpose());
    // The store and executor getters dereference these caches unchecked, so an environment must
    // come from make() before they are called. Copies of it copy the pointers, not the caches.
    env.quarantineCache = std::make_shared<QuarantineCache>();
    env.archiveCache = std::make_shared<ArchiveCache>();
    env.executorCache = std::make_shared<ExecutorCache>();
    env.quarantineRoot = QuarantineLayout::makeQuarantineRoot(home);
    // A failed read becomes an empty optional, so the caller learns that there is no figure but
    // not why.
    env.readDiskSpace = [](const std::filesystem::path& path) -> std::optional<DiskSpace> {
        const auto space = DiskSpaceReader::read(path);
        return space ? std::optional<DiskSpace>(*space) : std::nullopt;
    };
    env.accounting = std::move(accounting);
    env.stores = StoreLocations(layout);
    // The lock's path comes from the store locations, which therefore have to be assigned first.
    // Both stores are given this one lock object.
    env.operationLock = StoreOperationLock::make(env.stores.operationLock(), StoreOperationLock::defaultTimeout,
                                                 StoreOperationLock::defaultPollInterval);
    env.runner = std::make_shared<ScanRunner>(env.sources);
    return env;
}

std::expected<std::shared_ptr<QuarantineStore>, QuarantineError> AppEnvironment::makeQuarantineStore() const
{
    return QuarantineStore::open(stores.quarantineManifest(), quarantineRoot, home,
                                 [] { return QDateTime::currentDateTimeUtc(); }, operationLock);
}

std::expected<std::shared_ptr<QuarantineStore>, QuarantineError> AppEnvironment::quarantineStore() const
{
    // The builder holds a copy of the environment instead of this, so it does not depend on the
    // lifetime of the object it was called on.
    return quarantineCache->value([env = *this] { return env.makeQuarantineStore(); });
}

std::expected<std::shared_ptr<ArchiveStore>, ArchiveError> AppEnvironment::makeArchiveStore() const
{
    return ArchiveStore::open(stores.archiveRoot(), stores.archiveManifest(), home, actionShell, layout.archivePrograms,
                              [] { return QDateTime::currentDateTimeUtc(); }, operationLock);
}

std::expected<std::shared_ptr<ArchiveStore>, ArchiveError> AppEnvironment::archiveStore() const
{
    return archiveCache->value([env = *this] { return env.makeArchiveStore(); });
}

std::expected<std::shared_ptr<ActionExecutor>, ActionExecutor::Error>
AppEnvironment::makeActionExecutor(OptionsProvider options, DeveloperModeProvider developerMode) const
{
    // A failure here returns before the archive store is touched. Either store's error is wrapped
    // in the executor's own error type.
    auto quarantine = quarantineStore();
    if (!quarantine)
        return std::unexpected(ActionExecutor::Error{quarantine.error()});
    auto archive = archiveStore();
    if (!archive)
        return std::unexpected(ActionExecutor::Error{archive.error()});
    const auto clock = [] { return QDateTime::currentDateTimeUtc(); };
    // Uses the same sources as the scan runner. The context lambda captures copies, not this, and
    // calls the clock and both providers anew for each context, so no earlier setting or time is
    // frozen in.
    auto revalidator = std::make_shared<ItemRevalidator>(
        sources,
        [home = home, shell = scanShell, processes = processes, layout = layout, options, developerMode, clock] {
            return ScanContext::make(home, shell, processes, clock(), developerMode(), options(), std::nullopt, layout);
        },
        clock);
    // The lambda passed below holds the revalidator by shared pointer, which keeps it alive as
    // long as the executor keeps that function.
    return std::make_shared<ActionExecutor>(
        *quarantine, *archive, DeletionLog{stores.deletionLog()}, actionShell, admin, processes, clock, home, options,
        ToolLocator{ToolLocator::ghCandidates(), &isExecutableFile},
        [revalidator](const ScanItem& item) { return revalidator->revalidate(item); }, std::nullopt, layout);
}

std::expected<std::shared_ptr<ActionExecutor>, ActionExecutor::Error>
AppEnvironment::executor(OptionsProvider options, DeveloperModeProvider developerMode) const
{
    // The lambda is not mutable, so the moved-in providers are copied on each call and remain
    // usable if the build has to run again.
    return executorCache->value([env = *this, options = std::move(options), developerMode = std::move(developerMode)] {
        return env.makeActionExecutor(options, developerMode);
    });
}

} // namespace sorvaline
