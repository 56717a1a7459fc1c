#pragma once
// The overview's quiet read of the safety net: once each time the overview comes on screen, and again
// for each new scan report while it shows. Leaving the overview drops a read still under way; the
// stores' own change announcements keep the figures current elsewhere. GUI thread only.
#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <optional>

namespace sorvaline {

class Navigator;
class QuarantineViewModel;
struct ScanReport;
class ScanViewModel;

class OverviewQuarantineReload : public QObject {
    Q_OBJECT

public:
    OverviewQuarantineReload(Navigator& navigator, ScanViewModel& scan, QuarantineViewModel& quarantine,
                             QObject* parent = nullptr);

private:
    bool overviewShown() const;
    void sectionChanged();
    void reportFinished(const ScanReport& report);
    void reload(std::optional<QDateTime> reportFinishedAt);

    QPointer<Navigator> navigator_;
    QPointer<ScanViewModel> scan_;
    QPointer<QuarantineViewModel> quarantine_;
    bool shown_ = false;
    // The finishing time of the report the last read was for.
    std::optional<QDateTime> readFor_;
};

} // namespace sorvaline
