#include "sources/DockerSource.h"

namespace sorvaline {

ScanResult DockerSource::scan(const ScanContext&) const
{
    return {};
}

} // namespace sorvaline
