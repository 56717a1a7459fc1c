#pragma once
// Scan source: Android emulator images and devices.
#include "scan/ScanSource.h"

namespace sorvaline {

class AndroidSource final : public ScanSource {
public:
    AndroidSource() : AndroidSource(SourceID::android, true) {}
    AndroidSource(SourceID id, bool requiresDeveloperMode) : id_(id), requiresDeveloperMode_(requiresDeveloperMode) {}

    SourceID id() const override { return id_; }
    bool requiresDeveloperMode() const override { return requiresDeveloperMode_; }
    ScanResult scan(const ScanContext& context) const override;

private:
    SourceID id_;
    bool requiresDeveloperMode_;
};

} // namespace sorvaline
