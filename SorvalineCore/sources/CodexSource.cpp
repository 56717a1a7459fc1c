#include "sources/CodexSource.h"

namespace sorvaline {

ScanResult CodexSource::scan(const ScanContext&) const
{
    return {};
}

} // namespace sorvaline
