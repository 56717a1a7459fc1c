#pragma once
// Scan source: Codex's sessions and caches.
#include "scan/SourceBase.h"

namespace sorvaline {

class CodexSource final : public SourceBase {
public:
    CodexSource() : CodexSource(SourceID::codex, true) {}
    CodexSource(SourceID id, bool requiresDeveloperMode) : SourceBase(id, requiresDeveloperMode) {}

    // Finds nothing yet.
    ScanResult scan(const ScanContext&) const override { return {}; }
};

} // namespace sorvaline
