#include "sources/MeasurePath.h"

namespace sorvaline {

DirectoryStats measurePath(const std::filesystem::path& path, std::stop_token stop,
                           const SizeMeasurer::SkippedNames& skipped)
{
    return SizeMeasurer::measureUntil(path, skipped, [&stop] { return stop.stop_requested(); });
}

} // namespace sorvaline
