#pragma once
// Scan source: Docker images, volumes and build cache, and OrbStack's data.
#include "scan/ScanSource.h"
#include "system/ToolLocator.h"

namespace sorvaline {

class DockerSource final : public ScanSource {
public:
    DockerSource(SourceID id, bool requiresDeveloperMode, ToolLocator::ExecutableTest isExecutable)
        : id_(id), requiresDeveloperMode_(requiresDeveloperMode), isExecutable_(std::move(isExecutable)) {}

    SourceID id() const override { return id_; }
    bool requiresDeveloperMode() const override { return requiresDeveloperMode_; }
    const ToolLocator::ExecutableTest& isExecutable() const { return isExecutable_; }
    ScanResult scan(const ScanContext& context) const override;

private:
    SourceID id_;
    bool requiresDeveloperMode_;
    ToolLocator::ExecutableTest isExecutable_;
};

} // namespace sorvaline
