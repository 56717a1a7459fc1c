#pragma once
// Scan source: git worktrees that coding agents and editors made, judged by their git and GitHub state.
#include "scan/SourceBase.h"
#include "system/ToolLocator.h"

namespace sorvaline {

class WorktreeSource final : public SourceBase {
public:
    WorktreeSource(SourceID id, bool requiresDeveloperMode, ToolLocator ghLocator)
        : SourceBase(id, requiresDeveloperMode), ghLocator_(std::move(ghLocator)) {}

    const ToolLocator& ghLocator() const { return ghLocator_; }
    // Finds nothing yet.
    ScanResult scan(const ScanContext&) const override { return {}; }
private:
    ToolLocator ghLocator_;
};

} // namespace sorvaline
