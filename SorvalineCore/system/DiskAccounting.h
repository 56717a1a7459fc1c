#pragma once
// Accounts for the start-up disk: measures the parts and the fixed folders, labels the regions the
// scan found, folds them through the byte ledger and derives the breakdown.
#include "model/ScanItem.h"
#include "model/ScanReport.h"
#include "model/SourceID.h"
#include "system/AccountingResult.h"
#include "system/DirectoryStats.h"
#include "system/DiskSpace.h"
#include "system/LedgerKey.h"
#include "system/LedgerRegion.h"
#include "system/MeasuredRoot.h"
#include "system/PlatformLayout.h"
#include "system/StartupVolumes.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sorvaline {

class MeasureCache;

struct DiskAccounting {
    // Callable from several threads at once; a stop request ends the walk with what it counted, partial.
    using Measure = StartupVolumes::Measure;
    using StatfsUsed = std::function<std::optional<std::int64_t>(const std::filesystem::path&)>;
    // A key without an entry reads as an empty measurement.
    using Measurements = std::unordered_map<LedgerKey, DirectoryStats, LedgerKeyHash>;

    // A report's items in order, by reference: a large report is costly to copy.
    using ItemRefs = std::vector<const ScanItem*>;

    // The five lists of folders one run measures, in the order they are measured.
    struct MeasurementPlan {
        std::vector<std::filesystem::path> yourFilesRoots;
        std::vector<std::filesystem::path> applicationRoots;
        std::vector<std::filesystem::path> fixedRoots;
        // The items' own paths, with their keys.
        std::vector<std::pair<LedgerKey, const std::filesystem::path*>> itemRoots;
        std::vector<std::filesystem::path> quarantineRoots;
        bool operator==(const MeasurementPlan&) const = default;
    };

    std::filesystem::path home;
    // The start-up disk's volumes (diskutil's list on macOS); absent reads as no list.
    std::shared_ptr<const StartupVolumes> volumes;
    bool hasFullDiskAccess = true;
    std::vector<std::filesystem::path> quarantineRoots;
    Measure measure;
    StatfsUsed statfsUsed;
    PlatformLayout layout;

    // The live measuring and statistics, with the start-up volumes of the platform the layout describes
    // (ThisMachine::startupVolumes gives this machine's).
    static DiskAccounting standard(const PlatformLayout& layout, const std::filesystem::path& home,
                                   std::shared_ptr<const StartupVolumes> volumes, bool hasFullDiskAccess,
                                   std::vector<std::filesystem::path> quarantineRoots);

    // Never fails: what cannot be measured narrows the result (partial, not-shown reasons) instead.
    // At most four measurements run at the same time (fewer when the system cannot start a thread); a
    // stop request ends them early. Only folders on the home's file system are measured. With the
    // standard measure, every walk (the start-up volumes' included) shares one set of threads, a folder
    // inside another is measured first so that the outer walk takes its totals, and `scanned` (the
    // scan's totals, when given) spares the folders the scan already walked.
    AccountingResult account(const ScanReport& report, const DiskSpace& space,
                             const std::vector<std::filesystem::path>& otherUsers, std::stop_token stop = {},
                             std::shared_ptr<MeasureCache> scanned = nullptr) const;

    static const std::filesystem::path& swapRegionPath();
    // Swap as ledger regions: a swap file the volume list names by its path is a region at that path,
    // so a folder holding it does not count it again; the rest of the swap bytes sit at swapRegionPath.
    static std::vector<LedgerRegion> swapRegions(const std::optional<std::vector<StartupVolume>>& volumes,
                                                 std::int64_t swapBytes);
    // Home-relative folder under which the items of a source without URLs are placed; others use "Library".
    static const std::map<SourceID, std::filesystem::path>& placeholderFolders();

    // Measured roots and regions.
    static std::vector<std::filesystem::path> fixedRoots(const PlatformLayout& layout, const std::filesystem::path& home,
                                                         const std::vector<std::filesystem::path>& excluded);
    static std::vector<std::filesystem::path> outermostRoots(const std::vector<std::filesystem::path>& paths);
    // An item in a bucket with several paths carries one total for them all: its paths are measured one
    // by one.
    static bool measuresPathsOneByOne(const ScanItem& item);
    static std::vector<LedgerRegion> itemRegions(const ItemRefs& items, const std::filesystem::path& home,
                                                 const Measurements& measurements);
    // The same in two steps, so that the first can run while the folders are measured: the regions, each
    // with its key, the bytes of each path measured one by one still to come; then those bytes put in.
    struct PendingRegions {
        std::vector<LedgerRegion> regions;
        std::vector<LedgerKey> keys;       // one for each region
        std::vector<std::size_t> awaiting; // the regions whose bytes are measured
    };
    static PendingRegions pendingItemRegions(const ItemRefs& items, const std::filesystem::path& home);
    static void takeMeasuredBytes(PendingRegions& pending, const Measurements& measurements);
    static std::vector<LedgerRegion> quarantineRegions(const std::vector<std::filesystem::path>& roots,
                                                       const Measurements& measurements);
    static std::vector<LedgerRegion> subtractingMeasuredRoots(const std::vector<MeasuredRoot>& measured,
                                                              std::vector<LedgerRegion> regions);
    // The same for regions keyed already, `keys[i]` for `regions[i]`.
    static std::vector<LedgerRegion> subtractingMeasuredRoots(const std::vector<MeasuredRoot>& measured,
                                                              std::vector<LedgerRegion> regions,
                                                              const std::vector<LedgerKey>& keys);

    // The steps of one run.
    MeasurementPlan measurementPlan(const ItemRefs& items, const std::vector<std::filesystem::path>& otherUsers) const;
    // Each folder once, under the first path that names it.
    Measurements measureAll(const std::vector<std::filesystem::path>& targets, std::stop_token stop) const;
    static std::int64_t measuredBytes(const std::vector<std::filesystem::path>& roots, const Measurements& measurements);
    static std::vector<std::filesystem::path> otherHomesInYourFiles(const std::vector<std::filesystem::path>& otherUsers,
                                                                    const std::vector<std::filesystem::path>& yourFiles);
    std::vector<NotShownReason> notShownReasons(bool measuredRecovery,
                                                const std::vector<std::filesystem::path>& otherHomes,
                                                const Measurements& measurements, std::int64_t reserved = 0) const;

    // The default measure: a folder is walked without leaving its own volume; a path that cannot be
    // looked at (other than a missing one) is partial.
    static DirectoryStats measureOnOwnVolume(const std::filesystem::path& path, std::stop_token stop);
    // The other users' home folders in the users folder, sorted; "Shared" and hidden names left out.
    static std::vector<std::filesystem::path> otherUserHomes(const std::filesystem::path& home,
                                                             const std::filesystem::path& usersFolder);

    static constexpr std::size_t maxConcurrentMeasurements = 4;
};

} // namespace sorvaline
