#pragma once
// Scan source: Local AI model stores (Ollama and others).
#include "scan/ScanSource.h"

namespace sorvaline {

class LocalModelsSource final : public ScanSource {
public:
    LocalModelsSource(SourceID id, bool requiresDeveloperMode) : id_(id), requiresDeveloperMode_(requiresDeveloperMode) {}

    SourceID id() const override { return id_; }
    bool requiresDeveloperMode() const override { return requiresDeveloperMode_; }
    ScanResult scan(const ScanContext& context) const override;

private:
    SourceID id_;
    bool requiresDeveloperMode_;
};

} // namespace sorvaline
