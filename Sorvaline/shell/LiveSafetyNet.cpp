/*
 * Runs each store operation as a pool job and awaits its answer in the calling coroutine. A job
 * carries its own copy of the environment and opens the store itself, so a failure to open and a
 * failure of the operation both come back as the answer's ActionFailure. Lists end there, while
 * restores and purges also pass through announced, which waits for the job first, so a listener
 * that reloads does not run ahead of the write.
 */
#include "shell/LiveSafetyNet.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <filesystem>
#include <system_error>

namespace sorvaline {

namespace {

// The error_code form does not throw. A path that cannot be examined counts as absent, so a list
// then comes back empty instead of failing.
bool fileExists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Cancellation is turned into an OtherFailure with a fixed text; the other alternatives convert to
// ActionFailure unchanged.
ActionFailure failureOf(const QuarantineStore::OperationError& error)
{
    return std::visit(
        [](const auto& value) -> ActionFailure {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, OperationCancelled>)
                return OtherFailure{QStringLiteral("cancelled")};
            else
                return value;
        },
        error);
}

// Each alternative must convert to ActionFailure, so adding one that does not stops the build
// here.
ActionFailure failureOf(const ArchiveStore::OperationError& error)
{
    return std::visit([](const auto& value) -> ActionFailure { return value; }, error);
}

// Runs `work` on the pool and hands back its answer; the environment is copied into the work, so the
// stores it builds are the shared ones however long the call takes.
template <typename T, typename F>
QCoro::Task<Attempt<T>> onPool(QThreadPool* pool, F work)
{
    // A QCoro task runs as soon as it is called, so the job is queued here even before the caller
    // awaits the task. T must be named by the caller, as it cannot be deduced from F.
    QFuture<Attempt<T>> running = QtConcurrent::run(pool, std::move(work));
    co_return co_await running;
}

// Opens a store and runs one operation on it; either failure becomes the answer.
template <typename T, typename Open, typename Operation>
Attempt<T> onStore(Open open, Operation operation)
{
    auto store = open();
    if (!store)
        return Attempt<T>(ActionFailure(store.error()));
    // The first dereference unwraps the result, the second the pointer in it. The local store
    // holds that pointer until the operation ends, since the operation gets only a reference.
    auto result = operation(**store);
    if (!result)
        return Attempt<T>(failureOf(result.error()));
    return Attempt<T>(std::move(*result));
}

// Awaits a write and then announces it; the pointer is copied first, as the safety net may be gone
// by the time the write ends.
template <typename T>
QCoro::Task<Attempt<T>> announced(QCoro::Task<Attempt<T>> write, QPointer<SafetyNetChanges> changes)
{
    Attempt<T> answer = co_await std::move(write);
    // Tested after the wait, because the object may be destroyed meanwhile. Announcing before the
    // return means listeners hear of the write before the caller gets its answer.
    if (changes)
        changes->announce();
    co_return answer;
}

} // namespace

// The pool is borrowed, not owned, so it must outlive this object and the jobs queued on it.
LiveSafetyNet::LiveSafetyNet(AppEnvironment environment, QThreadPool* pool, QPointer<SafetyNetChanges> changes)
    : environment_(std::move(environment)), pool_(pool), changes_(std::move(changes))
{
}

QCoro::Task<Attempt<std::vector<QuarantineEntry>>> LiveSafetyNet::quarantineEntries()
{
    using Answer = Attempt<std::vector<QuarantineEntry>>;
    auto listing = onPool<std::vector<QuarantineEntry>>(pool_, [env = environment_]() -> Answer {
        // Looked up inside the job, so even this file access stays off the calling thread.
        if (!fileExists(env.stores.quarantineManifest()))
            return Answer(std::vector<QuarantineEntry>{});
        auto store = env.quarantineStore();
        if (!store)
            return Answer(ActionFailure(store.error()));
        return Answer((*store)->entries());
    });
    // No member is read after this suspension; the job already has its copy of the environment.
    co_return co_await listing;
}

QCoro::Task<Attempt<std::vector<ArchiveEntry>>> LiveSafetyNet::archiveEntries()
{
    using Answer = Attempt<std::vector<ArchiveEntry>>;
    auto listing = onPool<std::vector<ArchiveEntry>>(pool_, [env = environment_]() -> Answer {
        if (!fileExists(env.stores.archiveManifest()))
            return Answer(std::vector<ArchiveEntry>{});
        auto store = env.archiveStore();
        if (!store)
            return Answer(ActionFailure(store.error()));
        return Answer((*store)->entries());
    });
    co_return co_await listing;
}

QCoro::Task<Attempt<QuarantineRestoreReport>> LiveSafetyNet::restoreQuarantineEntry(QUuid id)
{
    auto restoring = onPool<QuarantineRestoreReport>(pool_, [env = environment_, id] {
        // Capturing env by reference works because onStore calls both functions before it returns,
        // while the job's copy is still alive.
        return onStore<QuarantineRestoreReport>([&env] { return env.quarantineStore(); }, [id](auto& store) { return store.restoreEntry(id); });
    });
    co_return co_await announced(std::move(restoring), changes_);
}

QCoro::Task<Attempt<ArchiveRestoreReport>> LiveSafetyNet::restoreArchiveEntry(QUuid id)
{
    auto restoring = onPool<ArchiveRestoreReport>(pool_, [env = environment_, id] {
        return onStore<ArchiveRestoreReport>([&env] { return env.archiveStore(); }, [id](auto& store) { return store.restoreEntry(id); });
    });
    co_return co_await announced(std::move(restoring), changes_);
}

QCoro::Task<Attempt<std::optional<QuarantinePurgeReport>>> LiveSafetyNet::purgeExpiredEntries()
{
    using Answer = Attempt<std::optional<QuarantinePurgeReport>>;
    auto purging = onPool<std::optional<QuarantinePurgeReport>>(pool_, [env = environment_]() -> Answer {
        // Without a manifest the answer is an empty optional, which lets a caller tell "nothing to
        // purge from" apart from a purge that ran and removed no entry.
        if (!fileExists(env.stores.quarantineManifest()))
            return Answer(std::optional<QuarantinePurgeReport>{});
        auto store = env.quarantineStore();
        if (!store)
            return Answer(ActionFailure(store.error()));
        auto report = (*store)->purgeOlderThan(retentionDays);
        if (!report)
            return Answer(failureOf(report.error()));
        return Answer(std::optional<QuarantinePurgeReport>(std::move(*report)));
    });
    co_return co_await announced(std::move(purging), changes_);
}

QCoro::Task<Attempt<QuarantinePurgeReport>> LiveSafetyNet::purgeAllEntries()
{
    using Answer = Attempt<QuarantinePurgeReport>;
    auto purging = onPool<QuarantinePurgeReport>(pool_, [env = environment_]() -> Answer {
        // This report type has no empty state, so a missing manifest looks the same as a purge
        // that removed nothing.
        if (!fileExists(env.stores.quarantineManifest()))
            return Answer(QuarantinePurgeReport{});
        auto store = env.quarantineStore();
        if (!store)
            return Answer(ActionFailure(store.error()));
        auto report = (*store)->purgeAll();
        if (!report)
            return Answer(failureOf(report.error()));
        return Answer(std::move(*report));
    });
    co_return co_await announced(std::move(purging), changes_);
}

QCoro::Task<Attempt<QuarantinePurgeReport>> LiveSafetyNet::purgeEntries(QSet<QUuid> ids)
{
    using Answer = Attempt<QuarantinePurgeReport>;
    // The job keeps its own set of ids, so it does not depend on the caller's set while it waits
    // in the pool.
    auto purging = onPool<QuarantinePurgeReport>(pool_, [env = environment_, ids]() -> Answer {
        if (!fileExists(env.stores.quarantineManifest()))
            return Answer(QuarantinePurgeReport{});
        auto store = env.quarantineStore();
        if (!store)
            return Answer(ActionFailure(store.error()));
        auto report = (*store)->purgeEntriesWithIDs(ids);
        if (!report)
            return Answer(failureOf(report.error()));
        return Answer(std::move(*report));
    });
    co_return co_await announced(std::move(purging), changes_);
}

} // namespace sorvaline
