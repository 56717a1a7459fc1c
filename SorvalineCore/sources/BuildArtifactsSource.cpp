#include "sources/BuildArtifactsSource.h"

namespace sorvaline {

ScanResult BuildArtifactsSource::scan(const ScanContext&) const
{
    return {};
}

} // namespace sorvaline
