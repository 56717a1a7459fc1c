#pragma once
// Scan source: Cursor's caches and data.
#include "scan/ScanSource.h"

namespace sorvaline {

class CursorSource final : public ScanSource {
public:
    CursorSource(SourceID id, bool requiresDeveloperMode) : id_(id), requiresDeveloperMode_(requiresDeveloperMode) {}

    SourceID id() const override { return id_; }
    bool requiresDeveloperMode() const override { return requiresDeveloperMode_; }
    ScanResult scan(const ScanContext& context) const override;

private:
    SourceID id_;
    bool requiresDeveloperMode_;
};

} // namespace sorvaline
