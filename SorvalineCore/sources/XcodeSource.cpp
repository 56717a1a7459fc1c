#include "sources/XcodeSource.h"

namespace sorvaline {

ScanResult XcodeSource::scan(const ScanContext&) const
{
    return {};
}

} // namespace sorvaline
