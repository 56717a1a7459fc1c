#pragma once
// Scan source: what Claude Code keeps in ~/.claude: its plugins, shell snapshots, file history and
// debug logs, and its past sessions grouped by project and month.
#include "rules/RuleEntry.h"
#include "scan/SourceBase.h"
#include "system/AgentApp.h"

#include <QTimeZone>

#include <vector>

namespace sorvaline {

class ClaudeCodeSource final : public SourceBase {
public:
    // Days are counted on the Gregorian calendar in `calendarTimeZone`, fixed when the source is made.
    ClaudeCodeSource(SourceID id, bool requiresDeveloperMode, QTimeZone calendarTimeZone)
        : SourceBase(id, requiresDeveloperMode), calendarTimeZone_(std::move(calendarTimeZone)) {}

    const QTimeZone& calendarTimeZone() const { return calendarTimeZone_; }

    static const AgentApp& agentApp();
    static std::vector<RuleEntry> catalogue();

    ScanResult scan(const ScanContext& context) const override;

private:
    QTimeZone calendarTimeZone_;
};

} // namespace sorvaline
