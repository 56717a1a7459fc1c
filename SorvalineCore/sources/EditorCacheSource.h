#pragma once
// Scan source: Code editors' caches.
#include "scan/ScanSource.h"

namespace sorvaline {

class EditorCacheSource final : public ScanSource {
public:
    EditorCacheSource() : EditorCacheSource(SourceID::editors, true) {}
    EditorCacheSource(SourceID id, bool requiresDeveloperMode) : id_(id), requiresDeveloperMode_(requiresDeveloperMode) {}

    SourceID id() const override { return id_; }
    bool requiresDeveloperMode() const override { return requiresDeveloperMode_; }
    ScanResult scan(const ScanContext& context) const override;

private:
    SourceID id_;
    bool requiresDeveloperMode_;
};

} // namespace sorvaline
