#pragma once
// Scan source: Xcode's derived data, archives and device support.
#include "scan/ScanSource.h"

namespace sorvaline {

class XcodeSource final : public ScanSource {
public:
    XcodeSource() : XcodeSource(SourceID::xcode, true) {}
    XcodeSource(SourceID id, bool requiresDeveloperMode) : id_(id), requiresDeveloperMode_(requiresDeveloperMode) {}

    SourceID id() const override { return id_; }
    bool requiresDeveloperMode() const override { return requiresDeveloperMode_; }
    ScanResult scan(const ScanContext& context) const override;

private:
    SourceID id_;
    bool requiresDeveloperMode_;
};

} // namespace sorvaline
