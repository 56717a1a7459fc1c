#include "sources/EditorCacheSource.h"

namespace sorvaline {

ScanResult EditorCacheSource::scan(const ScanContext&) const
{
    return {};
}

} // namespace sorvaline
