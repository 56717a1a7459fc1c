#include "sources/CursorSource.h"

namespace sorvaline {

ScanResult CursorSource::scan(const ScanContext&) const
{
    return {};
}

} // namespace sorvaline
