#include "system/DiskAccounting.h"

#include "files/FileStatus.h"
#include "files/TreeWalker.h"
#include "files/WalkPool.h"
#include "model/ByteCount.h"
#include "system/ByteLedger.h"
#include "system/DiskParts.h"
#include "system/FileSystemStats.h"
#include "system/MacOSPart.h"
#include "system/MeasureCache.h"
#include "system/MountTable.h"
#include "system/SizeMeasurer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace sorvaline {

namespace {

using KeySet = std::unordered_set<LedgerKey, LedgerKeyHash>;

const DirectoryStats& statsFor(const DiskAccounting::Measurements& measurements, const LedgerKey& key)
{
    static const DirectoryStats empty;
    const auto found = measurements.find(key);
    return found == measurements.end() ? empty : found->second;
}

const DirectoryStats& statsFor(const DiskAccounting::Measurements& measurements, const std::filesystem::path& path)
{
    return statsFor(measurements, ledgerKey(path));
}

std::string withoutTrailingSeparator(const std::filesystem::path& path)
{
    std::string text = path.lexically_normal().native();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

std::vector<std::filesystem::path> concatenated(std::initializer_list<const std::vector<std::filesystem::path>*> lists)
{
    std::vector<std::filesystem::path> out;
    for (const auto* list : lists)
        out.insert(out.end(), list->begin(), list->end());
    return out;
}

// Targets with their keys. The keys are made once: a report names thousands of item paths, and every
// step of a run asks for them.
using KeyedTargets = std::vector<std::pair<LedgerKey, const std::filesystem::path*>>;

// Each folder once, under the first path that names it.
KeyedTargets uniqueOf(KeyedTargets all)
{
    KeyedTargets unique;
    // Never grown past this, so the key texts viewed below stay where they are.
    unique.reserve(all.size());
    std::unordered_set<std::string_view> seen;
    seen.reserve(all.size());
    for (auto& [key, target] : all) {
        if (seen.contains(key.text()))
            continue;
        unique.emplace_back(std::move(key), target);
        seen.insert(unique.back().first.text());
    }
    return unique;
}

// The plan's folders in the order they are measured; the item roots, keyed already, are moved out.
KeyedTargets targetsOf(DiskAccounting::MeasurementPlan& plan)
{
    KeyedTargets targets;
    targets.reserve(plan.yourFilesRoots.size() + plan.applicationRoots.size() + plan.fixedRoots.size()
                    + plan.itemRoots.size() + plan.quarantineRoots.size());
    for (const auto* roots : {&plan.yourFilesRoots, &plan.applicationRoots, &plan.fixedRoots})
        for (const auto& root : *roots)
            targets.emplace_back(ledgerKey(root), &root);
    std::move(plan.itemRoots.begin(), plan.itemRoots.end(), std::back_inserter(targets));
    plan.itemRoots.clear();
    for (const auto& root : plan.quarantineRoots)
        targets.emplace_back(ledgerKey(root), &root);
    return uniqueOf(std::move(targets));
}

// Walks a folder without leaving its own volume; a path that cannot be looked at (other than a missing
// one) is partial. `read` keeps the path's own status (a final link not followed) when it was read.
DirectoryStats measureOwnVolume(const std::filesystem::path& path, std::stop_token stop, WalkPool& pool,
                                MeasureCache* cache, const KnownStatuses& known,
                                std::optional<FileStatus>* read = nullptr)
{
    // Other volumes mounted inside the folder are not part of it; anything but a folder is one entry.
    const auto optionsOn = [&](const FileStatus& status) {
        SizeMeasurer::Options options = SizeMeasurer::Options::stoppingOn(std::move(stop));
        options.volume = VolumeFilter{{}, VolumeID(status.stat.st_dev)};
        options.pool = &pool;
        options.cache = cache;
        options.knownStatuses = known;
        return options;
    };
    // A path the scan measured comes with the status it read then, as its totals do.
    if (const FileStatus* kept = cache ? cache->keptStatus(path.native()) : nullptr) {
        if (read)
            *read = *kept;
        return SizeMeasurer::measure(path, optionsOn(*kept), *kept);
    }
    // Most paths are no links: their own status tells the volume and what to measure, read once.
    const auto own = statusOf(path, FollowLinks::no);
    if (own && read)
        *read = *own;
    if (own && !S_ISLNK(own->stat.st_mode))
        return SizeMeasurer::measure(path, optionsOn(*own), *own);
    const auto status = statusOf(path, FollowLinks::yes);
    if (!status) {
        const int error = status.error().error;
        if (error == ENOENT || error == ENOTDIR || error == ELOOP)
            return {};
        // Something is there that cannot be looked at: not an empty place, an unread one.
        return DirectoryStats{0, std::nullopt, true, status.error().isPermissionDenied()};
    }
    return SizeMeasurer::measure(path, optionsOn(*status));
}

// One accounting run's measuring with the standard measure: one set of threads for every walk, the
// totals the scan took, and the planned folders, each measured once and after the planned folders inside
// it, so that the outer walk takes their totals instead of walking them again, and the status each one's
// measuring read instead of reading it again. Reached through the standard measure from the threads the
// run hands it to, the start-up volumes' own among them.
class MeasuringRun {
public:
    // `planned` outlives the run: its keys and paths are viewed, not copied.
    MeasuringRun(MeasureCache& cache, const KeyedTargets& planned) : cache_(cache)
    {
        bySpelling_.reserve(planned.size());
        for (const auto& [key, path] : planned) {
            const auto entry = planned_.try_emplace(key.text(), Planned{path, State::waiting, {}, {}}).first;
            bySpelling_.try_emplace(path->native(), entry);
        }
    }

    DirectoryStats measure(const std::filesystem::path& path, std::stop_token stop)
    {
        // A planned folder is asked for as it was planned: found without working out its key again.
        if (const auto found = bySpelling_.find(path.native()); found != bySpelling_.end())
            return ensure(*found->second, stop);
        const LedgerKey key = ledgerKey(path);
        if (const auto found = planned_.find(std::string_view(key.text())); found != planned_.end())
            return ensure(*found, stop);
        const bool plannedInside = measureInside(key.text(), stop);
        return measureOwnVolume(path, stop, pool_, &cache_, knownFor(plannedInside));
    }

    static MeasuringRun*& current()
    {
        thread_local MeasuringRun* run = nullptr;
        return run;
    }

    // Makes `run` the one this thread measures for, until it goes.
    class Scope {
    public:
        explicit Scope(MeasuringRun* run) : previous_(std::exchange(current(), run)) {}
        ~Scope() { current() = previous_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        MeasuringRun* previous_;
    };

private:
    enum class State { waiting, running, done };
    struct Planned {
        const std::filesystem::path* path;
        State state = State::waiting;
        DirectoryStats stats;
        std::optional<FileStatus> own; // kept once done
    };

    // By key text: a text that starts with another's names a folder inside it.
    using PlannedMap = std::map<std::string_view, Planned, std::less<>>;

    // In key order, the folders inside a folder follow it, one after another. Whether there were any.
    bool measureInside(std::string_view key, const std::stop_token& stop)
    {
        bool any = false;
        for (auto it = planned_.upper_bound(key); it != planned_.end() && it->first.starts_with(key); ++it) {
            ensure(*it, stop);
            any = true;
        }
        return any;
    }

    // A walk with nothing planned inside, where the scan kept no status, meets no status read before: it
    // asks for none.
    const KnownStatuses& knownFor(bool plannedInside) const
    {
        static const KnownStatuses none;
        return plannedInside || cache_.keepsStatuses() ? known_ : none;
    }

    // Measures a planned folder, or waits for the thread measuring it; nesting is strict, so no two
    // threads ever wait for each other.
    DirectoryStats ensure(PlannedMap::value_type& entry, const std::stop_token& stop)
    {
        Planned& planned = entry.second;
        {
            std::unique_lock lock(mutex_);
            if (planned.state == State::running)
                finished_.wait(lock, [&] { return planned.state == State::done; });
            if (planned.state == State::done)
                return planned.stats;
            planned.state = State::running;
        }
        DirectoryStats stats;
        std::optional<FileStatus> own;
        try {
            const bool plannedInside = measureInside(entry.first, stop);
            stats = measureOwnVolume(*planned.path, stop, pool_, &cache_, knownFor(plannedInside), &own);
        } catch (...) {
            finish(planned, DirectoryStats{0, std::nullopt, true, false}, std::nullopt);
            throw;
        }
        finish(planned, stats, std::move(own));
        return stats;
    }

    void finish(Planned& planned, const DirectoryStats& stats, std::optional<FileStatus> own)
    {
        {
            std::lock_guard lock(mutex_);
            planned.stats = stats;
            planned.own = std::move(own);
            planned.state = State::done;
        }
        finished_.notify_all();
    }

    // A planned path measured already, or an entry the scan read, met again in the listing of a folder
    // around it.
    const FileStatus* statusRead(std::string_view path)
    {
        const auto found = bySpelling_.find(path);
        if (found == bySpelling_.end())
            return cache_.keptStatus(path);
        std::lock_guard lock(mutex_);
        const Planned& planned = found->second->second;
        return planned.state == State::done && planned.own ? &*planned.own : nullptr;
    }

    // Declared first, so that it goes last: no walk outlives its threads.
    WalkPool pool_;
    MeasureCache& cache_;
    PlannedMap planned_;
    // Each spelling of a planned folder.
    std::unordered_map<std::string_view, PlannedMap::iterator> bySpelling_;
    std::mutex mutex_;
    std::condition_variable finished_;
    const KnownStatuses known_ = [this](std::string_view path) { return statusRead(path); };
};

bool isStandardMeasure(const DiskAccounting::Measure& measure)
{
    using Function = DirectoryStats (*)(const std::filesystem::path&, std::stop_token);
    const auto* target = measure.target<Function>();
    return target && *target == &DiskAccounting::measureOnOwnVolume;
}

// The targets' measurements in their order, at most maxConcurrentMeasurements at a time.
// `meanwhile` runs on the calling thread while the targets are measured, which it would otherwise spend
// waiting.
std::vector<DirectoryStats> measuredEach(const DiskAccounting::Measure& measure, const KeyedTargets& targets,
                                         const std::stop_token& stop, const std::function<void()>& meanwhile = {})
{
    std::vector<DirectoryStats> results(targets.size());
    // A fixed set of workers, each taking the next target as soon as its last one ends.
    std::atomic<std::size_t> next{0};
    MeasuringRun* const run = MeasuringRun::current();
    const auto work = [&] {
        const MeasuringRun::Scope scope(run);
        for (std::size_t i = next.fetch_add(1); i < targets.size(); i = next.fetch_add(1))
            results[i] = measure(*targets[i].second, stop);
    };
    {
        // Joined at the end of this block, before the results are handed back.
        std::vector<std::jthread> workers;
        workers.reserve(DiskAccounting::maxConcurrentMeasurements);
        const std::size_t count = std::min(DiskAccounting::maxConcurrentMeasurements, targets.size());
        for (std::size_t w = 0; w < count; ++w) {
            try {
                workers.emplace_back(work);
            } catch (const std::system_error&) {
                break; // the system has no thread to spare: fewer workers, or this thread alone
            }
        }
        if (workers.empty())
            work();
        if (meanwhile)
            meanwhile();
    }
    return results;
}

DiskAccounting::Measurements measurementsOf(KeyedTargets targets, std::vector<DirectoryStats> results)
{
    DiskAccounting::Measurements measurements;
    measurements.reserve(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i)
        measurements.emplace(std::move(targets[i].first), std::move(results[i]));
    return measurements;
}

} // namespace

DiskAccounting DiskAccounting::standard(const PlatformLayout& layout, const std::filesystem::path& home,
                                        std::shared_ptr<const StartupVolumes> volumes, bool hasFullDiskAccess,
                                        std::vector<std::filesystem::path> quarantineRoots)
{
    DiskAccounting accounting;
    accounting.home = home;
    accounting.volumes = std::move(volumes);
    accounting.hasFullDiskAccess = hasFullDiskAccess;
    accounting.quarantineRoots = std::move(quarantineRoots);
    accounting.measure = &measureOnOwnVolume;
    accounting.statfsUsed = [](const std::filesystem::path& path) { return statfsUsedBytes(path); };
    accounting.layout = layout;
    return accounting;
}

const std::filesystem::path& DiskAccounting::swapRegionPath()
{
    static const std::filesystem::path path = "/System/Volumes/VM";
    return path;
}

std::vector<LedgerRegion> DiskAccounting::swapRegions(const std::optional<std::vector<StartupVolume>>& volumes,
                                                      std::int64_t swapBytes)
{
    std::vector<LedgerRegion> files;
    std::int64_t inFiles = 0;
    if (volumes) {
        for (const auto& volume : *volumes) {
            if (volume.part != StartupVolume::Part::swap || !volume.name.startsWith(QLatin1Char('/')))
                continue;
            files.push_back({volume.name.toStdString(), volume.usedBytes, Bucket::needs, volume.measuredPartially, 0});
            inFiles = saturatingAdd(inFiles, std::max<std::int64_t>(volume.usedBytes, 0));
        }
    }
    std::vector<LedgerRegion> regions = {
        {swapRegionPath(), std::max<std::int64_t>(saturatingSub(swapBytes, inFiles), 0), Bucket::needs, false, 0}};
    regions.insert(regions.end(), files.begin(), files.end());
    return regions;
}

const std::map<SourceID, std::filesystem::path>& DiskAccounting::placeholderFolders()
{
    static const std::map<SourceID, std::filesystem::path> folders = {
        {SourceID::docker, "Library/Containers/com.docker.docker/Data/vms/0/data"},
    };
    return folders;
}

std::vector<std::filesystem::path> DiskAccounting::fixedRoots(const PlatformLayout& layout,
                                                              const std::filesystem::path& home,
                                                              const std::vector<std::filesystem::path>& excluded)
{
    KeySet excludedKeys;
    for (const auto& path : excluded)
        excludedKeys.insert(ledgerKey(path));

    std::vector<std::string> names = DiskParts::folderNames(home);
    std::erase_if(names, [](const std::string& name) { return !name.starts_with('.'); });
    std::sort(names.begin(), names.end());

    std::vector<std::filesystem::path> candidates = {home / "Library"};
    for (const auto& name : names) {
        const auto entry = home / name;
        if (DiskParts::isOnHomeVolume(entry, home))
            candidates.push_back(entry);
    }
    candidates.insert(candidates.end(), layout.systemDataFolders.begin(), layout.systemDataFolders.end());

    std::erase_if(candidates, [&](const auto& path) { return excludedKeys.contains(ledgerKey(path)); });
    return candidates;
}

std::vector<std::filesystem::path> DiskAccounting::outermostRoots(const std::vector<std::filesystem::path>& paths)
{
    std::vector<LedgerKey> keys;
    keys.reserve(paths.size());
    for (const auto& path : paths)
        keys.push_back(ledgerKey(path));

    std::vector<std::filesystem::path> out;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const bool nested = std::any_of(keys.begin(), keys.end(),
                                        [&](const LedgerKey& other) { return isStrictKeyPrefix(other, keys[i]); });
        if (!nested)
            out.push_back(paths[i]);
    }
    return out;
}

bool DiskAccounting::measuresPathsOneByOne(const ScanItem& item)
{
    return item.bucket() && item.urls.size() >= 2;
}

std::vector<LedgerRegion> DiskAccounting::itemRegions(const ItemRefs& items, const std::filesystem::path& home,
                                                      const Measurements& measurements)
{
    PendingRegions pending = pendingItemRegions(items, home);
    takeMeasuredBytes(pending, measurements);
    return std::move(pending.regions);
}

DiskAccounting::PendingRegions DiskAccounting::pendingItemRegions(const ItemRefs& items,
                                                                  const std::filesystem::path& home)
{
    PendingRegions pending;
    std::vector<LedgerRegion>& regions = pending.regions;
    for (const ScanItem* each : items) {
        const ScanItem& item = *each;
        const auto bucket = item.bucket();
        if (!bucket)
            continue;
        if (item.urls.size() == 1) {
            // One folder: the item's own size is the measurement; it is not walked again.
            regions.push_back({item.urls.front(), item.size, bucket, false, 1});
            pending.keys.push_back(ledgerKey(item.urls.front()));
        } else if (measuresPathsOneByOne(item)) {
            for (const auto& url : item.urls) {
                pending.awaiting.push_back(regions.size());
                regions.push_back({url, 0, bucket, false, 1});
                pending.keys.push_back(ledgerKey(url));
            }
        } else {
            const auto found = placeholderFolders().find(item.source);
            const std::filesystem::path folder = found == placeholderFolders().end() ? "Library" : found->second;
            QString name = QStringLiteral("#") + item.id;
            name.replace(QLatin1Char('/'), QLatin1Char('_'));
            regions.push_back({home / folder / name.toStdString(), item.size, bucket, false, 1});
            pending.keys.push_back(ledgerKey(regions.back().path));
        }
    }
    return pending;
}

void DiskAccounting::takeMeasuredBytes(PendingRegions& pending, const Measurements& measurements)
{
    for (const std::size_t index : pending.awaiting) {
        const DirectoryStats& stats = statsFor(measurements, pending.keys[index]);
        pending.regions[index].bytes = stats.allocatedBytes;
        pending.regions[index].partial = stats.partial;
    }
    pending.awaiting.clear();
}

std::vector<LedgerRegion> DiskAccounting::quarantineRegions(const std::vector<std::filesystem::path>& roots,
                                                            const Measurements& measurements)
{
    std::vector<LedgerRegion> regions;
    for (const auto& root : roots) {
        const DirectoryStats& stats = statsFor(measurements, root);
        regions.push_back({root, stats.allocatedBytes, std::nullopt, stats.partial, 2});
    }
    return regions;
}

std::vector<LedgerRegion> DiskAccounting::subtractingMeasuredRoots(const std::vector<MeasuredRoot>& measured,
                                                                   std::vector<LedgerRegion> regions)
{
    std::vector<LedgerKey> keys;
    keys.reserve(regions.size());
    for (const auto& region : regions)
        keys.push_back(ledgerKey(region.path));
    return subtractingMeasuredRoots(measured, std::move(regions), keys);
}

std::vector<LedgerRegion> DiskAccounting::subtractingMeasuredRoots(const std::vector<MeasuredRoot>& measured,
                                                                   std::vector<LedgerRegion> regions,
                                                                   const std::vector<LedgerKey>& keys)
{
    if (keys.size() != regions.size())
        throw std::invalid_argument("subtractingMeasuredRoots: one key is needed for each region");
    std::vector<LedgerKey> measuredKeys;
    measuredKeys.reserve(measured.size());
    for (const auto& root : measured)
        measuredKeys.push_back(ledgerKey(root.path));

    for (std::size_t r = 0; r < regions.size(); ++r) {
        std::int64_t inside = 0;
        for (std::size_t i = 0; i < measured.size(); ++i) {
            if (isStrictKeyPrefix(keys[r], measuredKeys[i]))
                inside = saturatingAdd(inside, measured[i].bytes);
        }
        if (inside >= 1)
            regions[r].bytes = std::max<std::int64_t>(saturatingSub(regions[r].bytes, inside), 0);
    }
    return regions;
}

DiskAccounting::MeasurementPlan DiskAccounting::measurementPlan(const ItemRefs& items,
                                                                const std::vector<std::filesystem::path>& otherUsers) const
{
    // Only what lies on the accounted file system explains its used space: a folder mounted from
    // elsewhere (a tmpfs /tmp, /opt on a second disk) is left out, as the walk leaves out mounts inside.
    const auto mounts = MountTable::read();
    const auto elsewhere = [&](const std::filesystem::path& root) {
        return !DiskParts::isOnHomeFileSystem(root, home, mounts);
    };
    const auto yourFilesAll = DiskParts::yourFilesRoots(layout, home, otherUsers);
    auto appsAll = DiskParts::appsRoots(layout, home);
    std::erase_if(appsAll, elsewhere);

    KeySet outer;
    for (const auto& root : outermostRoots(concatenated({&yourFilesAll, &appsAll})))
        outer.insert(ledgerKey(root));
    const auto insideOuter = [&](const LedgerKey& key) {
        return std::any_of(outer.begin(), outer.end(), [&](const LedgerKey& o) { return isKeyPrefix(o, key); });
    };

    MeasurementPlan plan;
    for (const ScanItem* item : items) {
        if (!measuresPathsOneByOne(*item))
            continue;
        for (const auto& url : item->urls)
            if (LedgerKey key = ledgerKey(url); !insideOuter(key))
                plan.itemRoots.emplace_back(std::move(key), &url);
    }
    for (const auto& root : yourFilesAll) {
        if (outer.contains(ledgerKey(root)))
            plan.yourFilesRoots.push_back(root);
    }
    for (const auto& root : appsAll) {
        if (outer.contains(ledgerKey(root)))
            plan.applicationRoots.push_back(root);
    }
    plan.fixedRoots = fixedRoots(layout, home, concatenated({&plan.yourFilesRoots, &plan.applicationRoots}));
    std::erase_if(plan.fixedRoots, elsewhere);
    plan.quarantineRoots = quarantineRoots;
    return plan;
}

DiskAccounting::Measurements DiskAccounting::measureAll(const std::vector<std::filesystem::path>& targets,
                                                        std::stop_token stop) const
{
    KeyedTargets keyed;
    keyed.reserve(targets.size());
    for (const auto& target : targets)
        keyed.emplace_back(ledgerKey(target), &target);
    KeyedTargets unique = uniqueOf(std::move(keyed));
    auto results = measuredEach(measure, unique, stop);
    return measurementsOf(std::move(unique), std::move(results));
}

std::int64_t DiskAccounting::measuredBytes(const std::vector<std::filesystem::path>& roots,
                                           const Measurements& measurements)
{
    std::int64_t sum = 0;
    for (const auto& root : roots)
        sum = saturatingAdd(sum, statsFor(measurements, root).allocatedBytes);
    return sum;
}

std::vector<std::filesystem::path> DiskAccounting::otherHomesInYourFiles(
    const std::vector<std::filesystem::path>& otherUsers, const std::vector<std::filesystem::path>& yourFiles)
{
    KeySet keys;
    for (const auto& root : yourFiles)
        keys.insert(ledgerKey(root));
    std::vector<std::filesystem::path> out;
    for (const auto& home : otherUsers) {
        if (keys.contains(ledgerKey(home)))
            out.push_back(home);
    }
    return out;
}

std::vector<NotShownReason> DiskAccounting::notShownReasons(bool measuredRecovery,
                                                            const std::vector<std::filesystem::path>& otherHomes,
                                                            const Measurements& measurements,
                                                            std::int64_t reserved) const
{
    const bool adminOnly = std::any_of(layout.systemDataFolders.begin(), layout.systemDataFolders.end(),
                                       [&](const auto& folder) { return statsFor(measurements, folder).permissionDenied; });
    const bool otherDenied = std::any_of(otherHomes.begin(), otherHomes.end(),
                                         [&](const auto& other) { return statsFor(measurements, other).permissionDenied; });

    std::vector<NotShownReason> reasons;
    if (!hasFullDiskAccess)
        reasons.push_back(NotShownReason::fullDiskAccessOff);
    if (adminOnly)
        reasons.push_back(NotShownReason::adminOnlyFolders);
    if (!measuredRecovery)
        reasons.push_back(NotShownReason::recoveryNotMeasured);
    if (otherDenied)
        reasons.push_back(NotShownReason::otherUsers);
    if (reserved > 0)
        reasons.push_back(NotShownReason::fileSystemReserve);
    reasons.push_back(NotShownReason::overheadAndCopies);
    return reasons;
}

AccountingResult DiskAccounting::account(const ScanReport& report, const DiskSpace& space,
                                         const std::vector<std::filesystem::path>& otherUsers,
                                         std::stop_token stop, std::shared_ptr<MeasureCache> scanned) const
{
    const ItemRefs items = report.itemRefs();
    std::optional<std::vector<StartupVolume>> volumeList;
    MeasurementPlan plan;
    Measurements measurements;
    PendingRegions pending;
    const auto regionsOfItems = [&] { pending = pendingItemRegions(items, home); };
    if (isStandardMeasure(measure)) {
        plan = measurementPlan(items, otherUsers);
        KeyedTargets targets = targetsOf(plan);
        std::vector<DirectoryStats> results;
        std::exception_ptr volumesFailure;
        {
            const auto cache = scanned ? std::move(scanned) : std::make_shared<MeasureCache>();
            MeasuringRun run(*cache, targets);
            const MeasuringRun::Scope scope(&run);
            // The start-up volumes are walked beside the other roots, on the same threads.
            const auto listVolumes = [&] {
                const MeasuringRun::Scope inner(&run);
                try {
                    volumeList = volumes ? volumes->list(stop) : std::nullopt;
                } catch (...) {
                    volumesFailure = std::current_exception();
                }
            };
            std::jthread lister;
            try {
                lister = std::jthread(listVolumes);
            } catch (const std::system_error&) {
                listVolumes();
            }
            results = measuredEach(measure, targets, stop, regionsOfItems);
        }
        if (volumesFailure)
            std::rethrow_exception(volumesFailure);
        // The run viewed the keys; it has ended, so they move.
        measurements = measurementsOf(std::move(targets), std::move(results));
    } else {
        volumeList = volumes ? volumes->list(stop) : std::nullopt;
        plan = measurementPlan(items, otherUsers);
        KeyedTargets targets = targetsOf(plan);
        auto results = measuredEach(measure, targets, stop, regionsOfItems);
        measurements = measurementsOf(std::move(targets), std::move(results));
    }
    const StatfsUsed noStatistics = [](const std::filesystem::path&) { return std::optional<std::int64_t>(); };
    const MacOSPart macOSPart = MacOSPart::measure(volumeList, statfsUsed ? statfsUsed : noStatistics, layout);

    std::vector<MeasuredRoot> measured;
    for (const auto* roots : {&plan.yourFilesRoots, &plan.applicationRoots}) {
        for (const auto& root : *roots)
            measured.push_back({root, statsFor(measurements, root).allocatedBytes});
    }

    // Every region is keyed once, the items' while their folders were measured.
    std::vector<LedgerRegion> fixedRegions;
    std::vector<LedgerKey> keys;
    for (const auto& root : plan.fixedRoots) {
        const DirectoryStats& stats = statsFor(measurements, root);
        fixedRegions.push_back({root, stats.allocatedBytes, Bucket::needs, stats.partial, 0});
        keys.push_back(ledgerKey(root));
    }

    std::vector<LedgerRegion> regions = subtractingMeasuredRoots(measured, std::move(fixedRegions), keys);
    for (LedgerRegion& swap : swapRegions(volumeList, macOSPart.swapBytes)) {
        keys.push_back(ledgerKey(swap.path));
        regions.push_back(std::move(swap));
    }
    takeMeasuredBytes(pending, measurements);
    for (LedgerRegion& quarantine : quarantineRegions(plan.quarantineRoots, measurements)) {
        pending.keys.push_back(ledgerKey(quarantine.path));
        pending.regions.push_back(std::move(quarantine));
    }
    auto labelledLeft = subtractingMeasuredRoots(measured, std::move(pending.regions), pending.keys);
    regions.insert(regions.end(), std::make_move_iterator(labelledLeft.begin()), std::make_move_iterator(labelledLeft.end()));
    keys.insert(keys.end(), std::make_move_iterator(pending.keys.begin()), std::make_move_iterator(pending.keys.end()));

    std::vector<std::filesystem::path> measuredPaths;
    for (const auto& root : measured)
        measuredPaths.push_back(root.path);
    const LedgerTotals totals = ByteLedger::totals(regions, std::move(keys), measuredPaths);

    AccountingInputs inputs;
    inputs.space = space;
    inputs.macOS = macOSPart.bytes;
    inputs.apps = measuredBytes(plan.applicationRoots, measurements);
    inputs.yourFiles = measuredBytes(plan.yourFilesRoots, measurements);
    inputs.totals = totals;
    inputs.reasons = notShownReasons(macOSPart.measuredRecovery,
                                     otherHomesInYourFiles(otherUsers, plan.yourFilesRoots), measurements,
                                     space.reserved);
    inputs.snapshotCount = std::count_if(items.begin(), items.end(), [](const ScanItem* i) { return i->isLocalSnapshot(); });
    const bool volumesPartial = volumeList
        && std::any_of(volumeList->begin(), volumeList->end(), [](const StartupVolume& v) { return v.measuredPartially; });
    inputs.partial = report.isIncomplete() || volumesPartial
        || std::any_of(measurements.begin(), measurements.end(), [](const auto& m) { return m.second.partial; });
    return AccountingResult::derive(inputs);
}

DirectoryStats DiskAccounting::measureOnOwnVolume(const std::filesystem::path& path, std::stop_token stop)
{
    if (MeasuringRun* run = MeasuringRun::current())
        return run->measure(path, std::move(stop));
    const auto status = statusOf(path, FollowLinks::yes);
    if (!status) {
        const int error = status.error().error;
        if (error == ENOENT || error == ENOTDIR || error == ELOOP)
            return {};
        // Something is there that cannot be looked at: not an empty place, an unread one.
        return DirectoryStats{0, std::nullopt, true, status.error().isPermissionDenied()};
    }
    // Other volumes mounted inside the folder are not part of it; anything but a folder is one entry.
    SizeMeasurer::Options options = SizeMeasurer::Options::stoppingOn(std::move(stop));
    if (const auto volume = SizeMeasurer::volumeIdentifier(path))
        options.volume = VolumeFilter{{}, *volume};
    // Threads of its own for this walk, joined before it returns.
    WalkPool pool;
    options.pool = &pool;
    return SizeMeasurer::measure(path, options);
}

std::vector<std::filesystem::path> DiskAccounting::otherUserHomes(const std::filesystem::path& home,
                                                                  const std::filesystem::path& usersFolder)
{
    std::vector<std::string> names = DiskParts::folderNames(usersFolder);
    std::sort(names.begin(), names.end());
    const std::string homePath = withoutTrailingSeparator(home);

    std::vector<std::filesystem::path> homes;
    for (const auto& name : names) {
        if (name.starts_with('.') || name == "Shared")
            continue;
        const auto candidate = usersFolder / name;
        if (withoutTrailingSeparator(candidate) == homePath)
            continue;
        if (const auto status = statusOf(candidate, FollowLinks::yes); status && status->isDirectory())
            homes.push_back(candidate);
    }
    return homes;
}

} // namespace sorvaline
