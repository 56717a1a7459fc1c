#pragma once
// Scan source: Codex's sessions and caches.
#include "scan/ScanSource.h"

namespace sorvaline {

class CodexSource final : public ScanSource {
public:
    CodexSource() : CodexSource(SourceID::codex, true) {}
    CodexSource(SourceID id, bool requiresDeveloperMode) : id_(id), requiresDeveloperMode_(requiresDeveloperMode) {}

    SourceID id() const override { return id_; }
    bool requiresDeveloperMode() const override { return requiresDeveloperMode_; }
    ScanResult scan(const ScanContext& context) const override;

private:
    SourceID id_;
    bool requiresDeveloperMode_;
};

} // namespace sorvaline
