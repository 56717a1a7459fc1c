#include "sources/MeasurePath.h"

namespace sorvaline {

DirectoryStats measurePath(const std::filesystem::path& path, std::stop_token stop,
                           const SizeMeasurer::SkippedNames& skipped)
{
    SizeMeasurer::Options options = SizeMeasurer::Options::stoppingOn(std::move(stop));
    options.skipped = skipped;
    return SizeMeasurer::measure(path, options);
}

} // namespace sorvaline
