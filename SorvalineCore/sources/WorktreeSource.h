#pragma once
// Scan source: git worktrees that coding agents and editors made, judged by their git and GitHub state.
#include "scan/ScanSource.h"
#include "system/ToolLocator.h"

namespace sorvaline {

class WorktreeSource final : public ScanSource {
public:
    WorktreeSource(SourceID id, bool requiresDeveloperMode, ToolLocator ghLocator)
        : id_(id), requiresDeveloperMode_(requiresDeveloperMode), ghLocator_(std::move(ghLocator)) {}

    SourceID id() const override { return id_; }
    bool requiresDeveloperMode() const override { return requiresDeveloperMode_; }
    const ToolLocator& ghLocator() const { return ghLocator_; }
    ScanResult scan(const ScanContext& context) const override;

private:
    SourceID id_;
    bool requiresDeveloperMode_;
    ToolLocator ghLocator_;
};

} // namespace sorvaline
