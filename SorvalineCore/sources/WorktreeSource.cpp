#include "sources/WorktreeSource.h"

namespace sorvaline {

ScanResult WorktreeSource::scan(const ScanContext&) const
{
    return {};
}

} // namespace sorvaline
