#pragma once
// Scan source: Local AI model stores (Ollama and others).
#include "scan/SourceBase.h"

namespace sorvaline {

class LocalModelsSource final : public SourceBase {
public:
    LocalModelsSource(SourceID id, bool requiresDeveloperMode) : SourceBase(id, requiresDeveloperMode) {}

    // Finds nothing yet.
    ScanResult scan(const ScanContext&) const override { return {}; }
};

} // namespace sorvaline
