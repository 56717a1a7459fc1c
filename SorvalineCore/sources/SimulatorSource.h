#pragma once
// Scan source: Simulator devices and runtimes.
#include "scan/SourceBase.h"

namespace sorvaline {

class SimulatorSource final : public SourceBase {
public:
    SimulatorSource() : SimulatorSource(SourceID::simulators, true) {}
    SimulatorSource(SourceID id, bool requiresDeveloperMode) : SourceBase(id, requiresDeveloperMode) {}

    // Finds nothing yet.
    ScanResult scan(const ScanContext&) const override { return {}; }
};

} // namespace sorvaline
