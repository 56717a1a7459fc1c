#pragma once
// Scan source: Claude Code's sessions, caches and plugins.
#include "scan/ScanSource.h"

#include <QTimeZone>

namespace sorvaline {

class ClaudeCodeSource final : public ScanSource {
public:
    // Days are counted on the Gregorian calendar in `calendarTimeZone`, fixed when the source is made.
    ClaudeCodeSource(SourceID id, bool requiresDeveloperMode, QTimeZone calendarTimeZone)
        : id_(id), requiresDeveloperMode_(requiresDeveloperMode), calendarTimeZone_(std::move(calendarTimeZone)) {}

    SourceID id() const override { return id_; }
    bool requiresDeveloperMode() const override { return requiresDeveloperMode_; }
    const QTimeZone& calendarTimeZone() const { return calendarTimeZone_; }
    ScanResult scan(const ScanContext& context) const override;

private:
    SourceID id_;
    bool requiresDeveloperMode_;
    QTimeZone calendarTimeZone_;
};

} // namespace sorvaline
