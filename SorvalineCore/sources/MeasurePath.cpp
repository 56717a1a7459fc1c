/*
 * Measures paths with the stop token, pool and cache of one `Measuring`, so that callers needn't
 * build the `SizeMeasurer` options themselves. `measureEach` spreads indexed work over the pool,
 * and `measureLeadingPaths` builds on it to return the results up to the first path a stop left
 * out.
 */
#include "sources/MeasurePath.h"

#include "files/WalkPool.h"

#include <optional>

namespace sorvaline {

namespace {

SizeMeasurer::Options optionsOf(const Measuring& measuring)
{
    SizeMeasurer::Options options = SizeMeasurer::Options::stoppingOn(measuring.stop);
    options.pool = measuring.pool;
    options.cache = measuring.cache;
    return options;
}

} // namespace

DirectoryStats measurePath(const std::filesystem::path& path, const Measuring& measuring,
                           const SizeMeasurer::SkippedNames& skipped)
{
    SizeMeasurer::Options options = optionsOf(measuring);
    options.skipped = skipped;
    return SizeMeasurer::measure(path, options);
}

DirectoryStats measurePath(const std::filesystem::path& path, const Measuring& measuring, const FileStatus& own)
{
    return SizeMeasurer::measure(path, optionsOf(measuring), own);
}

TreeReader::MeasuredSurvey surveyAndMeasurePath(const std::filesystem::path& path, const Measuring& measuring)
{
    return TreeReader::live().surveyAndMeasure(path, optionsOf(measuring));
}

void measureEach(std::size_t count, const Measuring& measuring, const std::function<void(std::size_t)>& measure)
{
    // Without a pool, or for a single item, the work runs in index order on the calling thread.
    // With a pool no order may be assumed, and `measure` should write only to what belongs to its
    // own index.
    if (!measuring.pool || count < 2) {
        for (std::size_t index = 0; index < count; ++index)
            measure(index);
        return;
    }
    measuring.pool->forEach(count, measure);
}

std::vector<DirectoryStats> measureLeadingPaths(std::size_t count, const Measuring& measuring,
                                                const std::function<const std::filesystem::path&(std::size_t)>& pathAt)
{
    std::vector<std::optional<DirectoryStats>> measured(count);
    measureEach(count, measuring, [&](std::size_t i) {
        if (!measuring.stop.stop_requested())
            measured[i] = measurePath(pathAt(i), measuring);
    });
    std::vector<DirectoryStats> leading;
    leading.reserve(count);
    // Slots may be filled out of order. With 0, 1 and 3 filled out of 5, two results are returned,
    // so result i always belongs to path i.
    for (std::optional<DirectoryStats>& stats : measured) {
        if (!stats)
            break;
        leading.push_back(std::move(*stats));
    }
    return leading;
}

} // namespace sorvaline
