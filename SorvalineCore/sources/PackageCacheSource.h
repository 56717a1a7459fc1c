#pragma once
// Scan source: Package managers' caches.
#include "scan/SourceBase.h"

namespace sorvaline {

class PackageCacheSource final : public SourceBase {
public:
    PackageCacheSource() : PackageCacheSource(SourceID::packageCaches, true) {}
    PackageCacheSource(SourceID id, bool requiresDeveloperMode) : SourceBase(id, requiresDeveloperMode) {}

    // Finds nothing yet.
    ScanResult scan(const ScanContext&) const override { return {}; }
};

} // namespace sorvaline
