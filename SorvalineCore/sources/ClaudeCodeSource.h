#pragma once
// Scan source: Claude Code's sessions, caches and plugins.
#include "scan/SourceBase.h"

#include <QTimeZone>

namespace sorvaline {

class ClaudeCodeSource final : public SourceBase {
public:
    // Days are counted on the Gregorian calendar in `calendarTimeZone`, fixed when the source is made.
    ClaudeCodeSource(SourceID id, bool requiresDeveloperMode, QTimeZone calendarTimeZone)
        : SourceBase(id, requiresDeveloperMode), calendarTimeZone_(std::move(calendarTimeZone)) {}

    const QTimeZone& calendarTimeZone() const { return calendarTimeZone_; }
    // Finds nothing yet.
    ScanResult scan(const ScanContext&) const override { return {}; }
private:
    QTimeZone calendarTimeZone_;
};

} // namespace sorvaline
