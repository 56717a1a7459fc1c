#pragma once
// Scan source: the caches applications keep in Library/Caches and in their containers.
#include "scan/SourceBase.h"

namespace sorvaline {

class AppCachesSource final : public SourceBase {
public:
    AppCachesSource() : AppCachesSource(SourceID::appCaches, false) {}
    AppCachesSource(SourceID id, bool requiresDeveloperMode) : SourceBase(id, requiresDeveloperMode) {}

    ScanResult scan(const ScanContext& context) const override;
};

} // namespace sorvaline
