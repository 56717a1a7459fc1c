#pragma once
// Scan source: the Android emulator's virtual devices and the SDK's system images, for quarantine.
#include "scan/SourceBase.h"
#include "system/AgentApp.h"

namespace sorvaline {

class AndroidSource final : public SourceBase {
public:
    AndroidSource() : AndroidSource(SourceID::android, true) {}
    AndroidSource(SourceID id, bool requiresDeveloperMode) : SourceBase(id, requiresDeveloperMode) {}

    static const AgentApp& emulatorApp();

    ScanResult scan(const ScanContext& context) const override;
};

} // namespace sorvaline
