#pragma once
// Scan source: local Time Machine snapshots, offered for deletion, and the show-only summaries of the
// folders macOS counts as system data.
#include "scan/SourceBase.h"
#include "system/ShellRunning.h"

#include <QString>
#include <QTimeZone>

namespace sorvaline {

class SystemDataSource final : public SourceBase {
public:
    explicit SystemDataSource(QTimeZone timeZone = QTimeZone::systemTimeZone())
        : SystemDataSource(SourceID::systemData, false, std::move(timeZone)) {}
    // The time zone is fixed when the source is made and does not follow later changes of the system's.
    SystemDataSource(SourceID id, bool requiresDeveloperMode, QTimeZone timeZone)
        : SourceBase(id, requiresDeveloperMode), timeZone_(std::move(timeZone)) {}

    const QTimeZone& timeZone() const { return timeZone_; }
    ScanResult scan(const ScanContext& context) const override;

    ScanResult snapshotItems(const ScanContext& context) const;
    // yyyy-MM-dd-HHmmss re-punctuated as yyyy-MM-dd HH:mm:ss, with no zone or locale applied.
    static QString snapshotTitleStamp(const QString& stamp);

private:
    QTimeZone timeZone_;
};

} // namespace sorvaline
