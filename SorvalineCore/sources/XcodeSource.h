#pragma once
// Scan source: Xcode's derived data, archives and device support.
#include "scan/SourceBase.h"

namespace sorvaline {

class XcodeSource final : public SourceBase {
public:
    XcodeSource() : XcodeSource(SourceID::xcode, true) {}
    XcodeSource(SourceID id, bool requiresDeveloperMode) : SourceBase(id, requiresDeveloperMode) {}

    // Finds nothing yet.
    ScanResult scan(const ScanContext&) const override { return {}; }
};

} // namespace sorvaline
