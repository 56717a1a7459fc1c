#pragma once
// Scan source: Code editors' caches.
#include "scan/SourceBase.h"

namespace sorvaline {

class EditorCacheSource final : public SourceBase {
public:
    EditorCacheSource() : EditorCacheSource(SourceID::editors, true) {}
    EditorCacheSource(SourceID id, bool requiresDeveloperMode) : SourceBase(id, requiresDeveloperMode) {}

    // Finds nothing yet.
    ScanResult scan(const ScanContext&) const override { return {}; }
};

} // namespace sorvaline
