#include "sources/AndroidSource.h"

namespace sorvaline {

ScanResult AndroidSource::scan(const ScanContext&) const
{
    return {};
}

} // namespace sorvaline
