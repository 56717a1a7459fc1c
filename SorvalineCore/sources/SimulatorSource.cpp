#include "sources/SimulatorSource.h"

namespace sorvaline {

ScanResult SimulatorSource::scan(const ScanContext&) const
{
    return {};
}

} // namespace sorvaline
