#include "sources/LocalModelsSource.h"

namespace sorvaline {

ScanResult LocalModelsSource::scan(const ScanContext&) const
{
    return {};
}

} // namespace sorvaline
