#pragma once
// Scan source: Claude Desktop's data in the user's Library.
#include "scan/SourceBase.h"

namespace sorvaline {

class ClaudeDesktopSource final : public SourceBase {
public:
    ClaudeDesktopSource(SourceID id, bool requiresDeveloperMode) : SourceBase(id, requiresDeveloperMode) {}

    // Finds nothing yet.
    ScanResult scan(const ScanContext&) const override { return {}; }
};

} // namespace sorvaline
