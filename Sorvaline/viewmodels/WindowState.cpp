/*
 * Condenses the application model into the values a window draws: the sidebar rows, the free-space
 * figure with its bar, and the status line. Signals from the scan, its accounting and the
 * quarantine figure trigger refreshRows or refreshDisk, which rebuild their values from scratch
 * and signal only if something differs. Status text and section totals are not stored but worked
 * out on each call, so the status has a revision counter that tells readers to ask again.
 */
#include "viewmodels/WindowState.h"

#include "viewmodels/SidebarBadge.h"
#include "viewmodels/ValueAndUnit.h"
#include "model/Bucket.h"
#include "viewmodels/AppModel.h"
#include "vocabulary/DisplayTexts.h"
#include "viewmodels/SectionTotals.h"

namespace sorvaline {

namespace {

// Shared by the sidebar's accounting badge and the disk bar, so both read the same shape: byte
// counts keyed by the bucket's raw value, with quarantine beside them rather than among the
// buckets.
QVariantMap barResultOf(const AccountingResult& result)
{
    QVariantMap buckets;
    for (const auto& [bucket, bytes] : result.buckets)
        buckets.insert(rawValue(bucket), qint64(bytes));
    return {{QStringLiteral("buckets"), buckets}, {QStringLiteral("quarantine"), qint64(result.quarantine)}};
}

QString badgeKind(const std::optional<SidebarBadge>& badge)
{
    if (!badge)
        return {};
    if (std::holds_alternative<SidebarBadge::Items>(badge->value))
        return QStringLiteral("items");
    if (std::holds_alternative<SidebarBadge::Accounting>(badge->value))
        return QStringLiteral("accounting");
    return QStringLiteral("bytes");
}

} // namespace

WindowState::WindowState(AppModel* model, QObject* parent)
    : QObject(parent), model_(model), pages_(new SectionPages(model, this))
{
    ScanViewModel& scan = model->scan();
    connect(&scan, &ScanViewModel::reportChanged, this, &WindowState::refreshRows);
    connect(&scan, &ScanViewModel::developerModeChanged, this, &WindowState::refreshRows);
    connect(&scan.accounting(), &AccountingViewModel::resultChanged, this, &WindowState::refreshRows);
    connect(model, &AppModel::quarantinedBytesChanged, this, &WindowState::refreshRows);
    connect(&scan.accounting(), &AccountingViewModel::resultChanged, this, &WindowState::refreshDisk);
    connect(&scan, &ScanViewModel::diskSpaceChanged, this, &WindowState::refreshDisk);
    // The status line also depends on the time passed to statusLine, so there is no stored text to
    // compare, and each report or scanning change counts as a new revision.
    const auto bumpStatus = [this] {
        ++statusRevision_;
        Q_EMIT statusChanged();
    };
    connect(&scan, &ScanViewModel::reportChanged, this, bumpStatus);
    connect(&scan, &ScanViewModel::isScanningChanged, this, bumpStatus);
    // The connections only report later changes, so both refreshes run once here to pick up what
    // the model already holds.
    refreshRows();
    refreshDisk();
}

void WindowState::refreshRows()
{
    if (!model_)
        return;
    const ScanViewModel& scan = model_->scan();
    const auto& result = model_->scan().accounting().result();
    QVariantList rows;
    for (SidebarSection section : SidebarSections::contentSections) {
        const auto badge = SidebarBadge::forSection(section, scan.report(), result, model_->quarantinedBytes(),
                                                    scan.developerMode());
        QVariantMap row{
            {QStringLiteral("section"), rawValue(section)},
            {QStringLiteral("title"), title(section)},
            {QStringLiteral("symbol"), sidebarRowSymbol(section)},
            {QStringLiteral("group"), int(group(section).value_or(SidebarGroup::storage))},
            {QStringLiteral("groupTitle"), title(group(section).value_or(SidebarGroup::storage))},
            {QStringLiteral("badge"), badgeKind(badge)},
            {QStringLiteral("figure"), badge ? formatByteCount(badge->figure()) : QString()},
            {QStringLiteral("accessibleText"), sidebarRowAccessibilityText(section, badge)},
        };
        if (badge) {
            if (const auto* items = std::get_if<SidebarBadge::Items>(&badge->value)) {
                // A list keeps the order in which the split gives its parts; a map keyed by part
                // would sort them by name.
                QVariantList parts;
                for (const auto& [part, bytes] : items->split.parts())
                    parts.append(QVariantMap{{QStringLiteral("part"), rawValue(part)},
                                             {QStringLiteral("bytes"), qint64(bytes)}});
                row.insert(QStringLiteral("splitParts"), parts);
            } else if (const auto* accounting = std::get_if<SidebarBadge::Accounting>(&badge->value)) {
                row.insert(QStringLiteral("accounting"), barResultOf(accounting->result));
            }
        }
        rows.append(row);
    }
    // Several signals can lead here for one change, and comparing the whole list keeps the views
    // from rebuilding identical rows.
    if (rows == rows_)
        return;
    rows_ = rows;
    Q_EMIT rowsChanged();
}

void WindowState::refreshDisk()
{
    if (!model_)
        return;
    const auto& result = model_->scan().accounting().result();
    const auto& space = model_->scan().diskSpace();
    // The dash stays, without a unit, until either an accounting result or a disk reading exists.
    QString value = QStringLiteral("\u2013");
    QString unit;
    if (result || space) {
        // The accounting result's free figure wins over the disk reading, so the number agrees
        // with the bar drawn from the same result. A text such as "12.3 GB" becomes "12.3" and
        // "GB".
        const auto split = splitValueAndUnit(formatByteCount(result ? result->free : space->availableForImportantUsage));
        value = split.value;
        unit = split.unit;
    }
    bool bar = false;
    QVariantMap barMap;
    if (result) {
        barMap = barResultOf(*result);
        // The bar needs at least one positive amount. A result with only zero buckets and no
        // quarantine still fills the map but leaves the flag false, while zero buckets with a
        // quarantine of 5 bytes set it.
        for (Bucket bucket : allBuckets) {
            const auto it = result->buckets.find(bucket);
            if (it != result->buckets.end() && it->second > 0)
                bar = true;
        }
        bar = bar || result->quarantine > 0;
    }
    if (value == freeValue_ && unit == freeUnit_ && bar == hasDiskBar_ && barMap == diskBar_)
        return;
    freeValue_ = value;
    freeUnit_ = unit;
    hasDiskBar_ = bar;
    diskBar_ = barMap;
    Q_EMIT diskChanged();
}

QVariantMap WindowState::statusLine(const QDateTime& now) const
{
    if (!model_)
        return {};
    // An invalid time falls back to the current UTC time, so a caller without a clock of its own
    // still gets a line.
    const SidebarStatus status = sidebarStatusLine(model_->scan().report(), model_->scan().isScanning(),
                                                   now.isValid() ? now : QDateTime::currentDateTimeUtc());
    return {{QStringLiteral("text"), status.text}, {QStringLiteral("isNeutral"), status.isNeutral}};
}

QUrl WindowState::viewUrl(const QString& typeName) const
{
    return SectionPages::viewUrl(typeName);
}

QVariantMap WindowState::sectionTotals(const QString& section) const
{
    if (!model_)
        return {};
    const auto value = sidebarSectionFromRaw(section);
    const auto& totals = model_->scan().totals();
    if (!value || !totals)
        return {};
    // Developer mode takes part in choosing the section's sources, so the same section can give
    // different sums when it is switched. An unknown section name, absent totals or no sum all
    // give an empty map, not zeros.
    const auto sum = SectionTotals::forSources(totals->perSource,
                                               sources(*value, model_->scan().developerMode()));
    if (!sum)
        return {};
    return {{QStringLiteral("reclaimable"), qint64(sum->reclaimable)}, {QStringLiteral("locked"), qint64(sum->locked)}};
}

} // namespace sorvaline
