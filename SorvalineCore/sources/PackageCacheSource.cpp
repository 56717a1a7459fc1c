#include "sources/PackageCacheSource.h"

namespace sorvaline {

ScanResult PackageCacheSource::scan(const ScanContext&) const
{
    return {};
}

} // namespace sorvaline
