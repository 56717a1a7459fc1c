#pragma once
// Scan source: Cursor's caches and data.
#include "scan/SourceBase.h"

namespace sorvaline {

class CursorSource final : public SourceBase {
public:
    CursorSource(SourceID id, bool requiresDeveloperMode) : SourceBase(id, requiresDeveloperMode) {}

    // Finds nothing yet.
    ScanResult scan(const ScanContext&) const override { return {}; }
};

} // namespace sorvaline
