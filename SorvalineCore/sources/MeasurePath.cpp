#include "sources/MeasurePath.h"

namespace sorvaline {

DirectoryStats measurePath(const std::filesystem::path& path, const Measuring& measuring,
                           const SizeMeasurer::SkippedNames& skipped)
{
    SizeMeasurer::Options options = SizeMeasurer::Options::stoppingOn(measuring.stop);
    options.skipped = skipped;
    options.pool = measuring.pool;
    options.cache = measuring.cache;
    return SizeMeasurer::measure(path, options);
}

} // namespace sorvaline
