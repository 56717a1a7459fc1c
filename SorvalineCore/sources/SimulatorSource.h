#pragma once
// Scan source: Simulator devices and runtimes.
#include "scan/ScanSource.h"

namespace sorvaline {

class SimulatorSource final : public ScanSource {
public:
    SimulatorSource() : SimulatorSource(SourceID::simulators, true) {}
    SimulatorSource(SourceID id, bool requiresDeveloperMode) : id_(id), requiresDeveloperMode_(requiresDeveloperMode) {}

    SourceID id() const override { return id_; }
    bool requiresDeveloperMode() const override { return requiresDeveloperMode_; }
    ScanResult scan(const ScanContext& context) const override;

private:
    SourceID id_;
    bool requiresDeveloperMode_;
};

} // namespace sorvaline
