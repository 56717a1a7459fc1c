/*
 * Decides when the quarantine is quietly loaded, from section changes and finished reports. The
 * constructor records the current state without loading; after that, shown_ tells real arrivals
 * from other selection changes, and readFor_ keeps a report from being read for twice.
 */
#include "viewmodels/OverviewQuarantineReload.h"

#include "viewmodels/Navigator.h"
#include "viewmodels/QuarantineViewModel.h"
#include "viewmodels/ScanViewModel.h"

namespace sorvaline {

OverviewQuarantineReload::OverviewQuarantineReload(Navigator& navigator, ScanViewModel& scan,
                                                   QuarantineViewModel& quarantine, QObject* parent)
    : QObject(parent), navigator_(&navigator), scan_(&scan), quarantine_(&quarantine)
{
    // The launch reads the safety net itself; from here on the overview's own visits count.
    shown_ = overviewShown();
    if (scan.report())
        readFor_ = scan.report()->finishedAt;
    connect(&navigator, &Navigator::selectionChanged, this, &OverviewQuarantineReload::sectionChanged);
    connect(&scan, &ScanViewModel::reportFinished, this, &OverviewQuarantineReload::reportFinished);
}

bool OverviewQuarantineReload::overviewShown() const
{
    // No section chosen shows the overview.
    return navigator_ && navigator_->selection().value_or(SidebarSection::overview) == SidebarSection::overview;
}

void OverviewQuarantineReload::sectionChanged()
{
    const bool shown = overviewShown();
    // Going from no selection to the overview, or between two other sections, is neither an
    // arrival nor a departure.
    if (shown == shown_)
        return;
    shown_ = shown;
    if (shown) {
        // Arriving always loads, even for a report already read for.
        reload(scan_ && scan_->report() ? std::optional<QDateTime>(scan_->report()->finishedAt) : std::nullopt);
    } else if (quarantine_) {
        quarantine_->cancelQuietLoads();
    }
}

void OverviewQuarantineReload::reportFinished(const ScanReport& report)
{
    // A report that finishes while the overview is hidden is not recorded; the next arrival covers
    // it.
    if (!shown_ || readFor_ == report.finishedAt)
        return;
    reload(report.finishedAt);
}

void OverviewQuarantineReload::reload(std::optional<QDateTime> reportFinishedAt)
{
    readFor_ = std::move(reportFinishedAt);
    if (quarantine_)
        quarantine_->startQuietLoad();
}

} // namespace sorvaline
