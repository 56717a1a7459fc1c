#pragma once
// Measuring one path for the developer sources, so that every measurement stops with the scan and walks
// on the threads the scan shares.
#include "scan/ScanContext.h"
#include "system/DirectoryStats.h"
#include "system/SizeMeasurer.h"
#include "system/TreeReader.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>
#include <stop_token>

namespace sorvaline {

class MeasureCache;
class WalkPool;

// What a measurement runs with: the stop it ends on, the threads its walk may use (none: the calling
// thread alone) and the totals already taken in this scan (none: everything is walked).
struct Measuring {
    std::stop_token stop;
    WalkPool* pool = nullptr;
    MeasureCache* cache = nullptr;

    Measuring() = default;
    // Without threads (outside a scan), the walk stays on the calling thread.
    Measuring(std::stop_token stopToken, WalkPool* walkPool = nullptr, MeasureCache* measured = nullptr)
        : stop(std::move(stopToken)), pool(walkPool), cache(measured)
    {
    }
    // In a scan: the scan's stop, its threads and its totals.
    Measuring(const ScanContext& context) : stop(context.stopToken), pool(context.pool), cache(context.measured.get()) {}
};

// Missing: the empty value; a folder (a final link followed): walked; anything else: one file.
// A stop requested through `measuring` ends the walk early and marks the result partial.
DirectoryStats measurePath(const std::filesystem::path& path, const Measuring& measuring,
                           const SizeMeasurer::SkippedNames& skipped = {});
// As above, with the path's own status (a final link not followed) read already.
DirectoryStats measurePath(const std::filesystem::path& path, const Measuring& measuring, const FileStatus& own);

// The tree survey of `path` on the live disk and the measurement above, from one walk where they can share it.
TreeReader::MeasuredSurvey surveyAndMeasurePath(const std::filesystem::path& path, const Measuring& measuring);

// Calls `measure` for every index below `count`, side by side on the scan's threads when it has them, so
// that many small measurements do not wait for one another. Returns once every call has ended.
void measureEach(std::size_t count, const Measuring& measuring, const std::function<void(std::size_t)>& measure);

// `measurePath` of `count` paths (`pathAt(i)`), side by side; after a stop, only those measured before the
// first one the stop left out, in order. Fewer than `count` answers means the list was cut short.
std::vector<DirectoryStats> measureLeadingPaths(std::size_t count, const Measuring& measuring,
                                                const std::function<const std::filesystem::path&(std::size_t)>& pathAt);

} // namespace sorvaline
