#pragma once
// Scan source: Claude Desktop's data in the user's Library.
#include "scan/ScanSource.h"

namespace sorvaline {

class ClaudeDesktopSource final : public ScanSource {
public:
    ClaudeDesktopSource(SourceID id, bool requiresDeveloperMode) : id_(id), requiresDeveloperMode_(requiresDeveloperMode) {}

    SourceID id() const override { return id_; }
    bool requiresDeveloperMode() const override { return requiresDeveloperMode_; }
    ScanResult scan(const ScanContext& context) const override;

private:
    SourceID id_;
    bool requiresDeveloperMode_;
};

} // namespace sorvaline
