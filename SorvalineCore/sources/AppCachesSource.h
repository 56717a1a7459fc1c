#pragma once
// Scan source: the caches applications keep in Library/Caches and in their containers.
#include "scan/ScanSource.h"

namespace sorvaline {

class AppCachesSource final : public ScanSource {
public:
    AppCachesSource() = default;
    AppCachesSource(SourceID id, bool requiresDeveloperMode) : id_(id), requiresDeveloperMode_(requiresDeveloperMode) {}

    SourceID id() const override { return id_; }
    bool requiresDeveloperMode() const override { return requiresDeveloperMode_; }
    ScanResult scan(const ScanContext& context) const override;

private:
    SourceID id_ = SourceID::appCaches;
    bool requiresDeveloperMode_ = false;
};

} // namespace sorvaline
