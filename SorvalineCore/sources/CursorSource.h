#pragma once
// Scan source: the caches Cursor keeps, each removed directly as regenerable output.
#include "rules/RuleEntry.h"
#include "scan/SourceBase.h"
#include "system/AgentApp.h"

#include <QString>

#include <vector>

namespace sorvaline {

class CursorSource final : public SourceBase {
public:
    struct Folder {
        QString id;    // the item id is "cursor." and this
        QString title;
        QString path;  // relative to a macOS home folder
    };

    CursorSource() : CursorSource(SourceID::cursor, false) {}
    CursorSource(SourceID id, bool requiresDeveloperMode) : SourceBase(id, requiresDeveloperMode) {}

    // Also locks the worktrees a running Cursor uses.
    static const AgentApp& cursorApp();
    static const std::vector<Folder>& folders();
    static RuleEntry ruleEntry(const Folder& folder, const PlatformLayout& layout, const std::filesystem::path& home);

    ScanResult scan(const ScanContext& context) const override;
};

} // namespace sorvaline
