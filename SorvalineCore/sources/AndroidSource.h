#pragma once
// Scan source: Android emulator images and devices.
#include "scan/SourceBase.h"

namespace sorvaline {

class AndroidSource final : public SourceBase {
public:
    AndroidSource() : AndroidSource(SourceID::android, true) {}
    AndroidSource(SourceID id, bool requiresDeveloperMode) : SourceBase(id, requiresDeveloperMode) {}

    // Finds nothing yet.
    ScanResult scan(const ScanContext&) const override { return {}; }
};

} // namespace sorvaline
