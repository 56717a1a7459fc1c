#pragma once
// Scan source: Regenerable build output in the user's projects.
#include "scan/ScanSource.h"

namespace sorvaline {

class BuildArtifactsSource final : public ScanSource {
public:
    BuildArtifactsSource() : BuildArtifactsSource(SourceID::buildArtifacts, true) {}
    BuildArtifactsSource(SourceID id, bool requiresDeveloperMode) : id_(id), requiresDeveloperMode_(requiresDeveloperMode) {}

    SourceID id() const override { return id_; }
    bool requiresDeveloperMode() const override { return requiresDeveloperMode_; }
    ScanResult scan(const ScanContext& context) const override;

private:
    SourceID id_;
    bool requiresDeveloperMode_;
};

} // namespace sorvaline
