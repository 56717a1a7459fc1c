#pragma once
// Scan source: Docker images, volumes and build cache, and OrbStack's data.
#include "scan/SourceBase.h"
#include "system/ToolLocator.h"

namespace sorvaline {

class DockerSource final : public SourceBase {
public:
    DockerSource(SourceID id, bool requiresDeveloperMode, ToolLocator::ExecutableTest isExecutable)
        : SourceBase(id, requiresDeveloperMode), isExecutable_(std::move(isExecutable)) {}

    const ToolLocator::ExecutableTest& isExecutable() const { return isExecutable_; }
    // Finds nothing yet.
    ScanResult scan(const ScanContext&) const override { return {}; }
private:
    ToolLocator::ExecutableTest isExecutable_;
};

} // namespace sorvaline
