#pragma once
// Scan source: Regenerable build output in the user's projects.
#include "scan/SourceBase.h"

namespace sorvaline {

class BuildArtifactsSource final : public SourceBase {
public:
    BuildArtifactsSource() : BuildArtifactsSource(SourceID::buildArtifacts, true) {}
    BuildArtifactsSource(SourceID id, bool requiresDeveloperMode) : SourceBase(id, requiresDeveloperMode) {}

    // Finds nothing yet.
    ScanResult scan(const ScanContext&) const override { return {}; }
};

} // namespace sorvaline
