#pragma once
// Scan source: Package managers' caches.
#include "scan/ScanSource.h"

namespace sorvaline {

class PackageCacheSource final : public ScanSource {
public:
    PackageCacheSource() : PackageCacheSource(SourceID::packageCaches, true) {}
    PackageCacheSource(SourceID id, bool requiresDeveloperMode) : id_(id), requiresDeveloperMode_(requiresDeveloperMode) {}

    SourceID id() const override { return id_; }
    bool requiresDeveloperMode() const override { return requiresDeveloperMode_; }
    ScanResult scan(const ScanContext& context) const override;

private:
    SourceID id_;
    bool requiresDeveloperMode_;
};

} // namespace sorvaline
