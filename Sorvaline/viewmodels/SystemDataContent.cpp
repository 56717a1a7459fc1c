/*
 * Prepares the system data page as variant maps and lists, combining the scan, its accounting and
 * the current selection. Signals from the scan and action models lead to rebuild, which recomputes
 * the whole content, stores it and emits contentChanged once. The getters for the bar, the total
 * and the selectable items read that stored snapshot, not the live models. Control runs the other
 * way in toggle, which writes a new selection to the action model and relies on selectionChanged
 * to bring the rows up to date.
 */
#include "viewmodels/SystemDataContent.h"

#include "viewmodels/ScanItemList.h"
#include "viewmodels/SymbolTable.h"
#include "viewmodels/ValueAndUnit.h"
#include "vocabulary/DisplayTexts.h"
#include "texts/Copy.h"
#include "viewmodels/ActionViewModel.h"
#include "vocabulary/ItemSelection.h"
#include "viewmodels/ScanViewModel.h"
#include "viewmodels/ToolCardsPage.h"

namespace sorvaline {

namespace {

// Gives each section kind a string key: the bucket's raw value, or a fixed word for the two kinds
// that are not buckets.
QString kindKey(const SystemDataSection::Kind& kind)
{
    if (const auto* bucket = std::get_if<Bucket>(&kind))
        return rawValue(*bucket);
    return std::holds_alternative<SystemDataSection::Snapshots>(kind) ? QStringLiteral("snapshots")
                                                                       : QStringLiteral("quarantine");
}

// The bar part of a kind: a bucket's own, the quarantine's, none for the snapshots.
QString barPart(const SystemDataSection::Kind& kind)
{
    if (const auto* bucket = std::get_if<Bucket>(&kind))
        return rawValue(*bucket);
    return std::holds_alternative<SystemDataSection::Quarantine>(kind) ? QStringLiteral("quarantine") : QString();
}

} // namespace

SystemDataContent::SystemDataContent(QObject* parent) : QObject(parent) {}

// Setting the same model again does nothing. Null is allowed and leaves the page with the content
// of an empty report.
void SystemDataContent::setScan(ScanViewModel* scan)
{
    if (scan_ == scan)
        return;
    // The old model's connections go first, by their stored handles; otherwise a replaced model
    // would keep triggering rebuilds here.
    for (const auto& connection : scanConnections_)
        disconnect(connection);
    scanConnections_.clear();
    scan_ = scan;
    if (scan) {
        const auto refresh = [this] { rebuild(); };
        scanConnections_ << connect(scan, &ScanViewModel::reportChanged, this, refresh)
                         << connect(scan, &ScanViewModel::yourFilesRootsChanged, this, refresh)
                         << connect(scan, &ScanViewModel::isScanningChanged, this, refresh)
                         << connect(&scan->accounting(), &AccountingViewModel::resultChanged, this, refresh)
                         << connect(&scan->accounting(), &AccountingViewModel::isMeasuringChanged, this, refresh);
    }
    // The content is rebuilt before scanChanged goes out, so its listeners already find the new
    // model's data.
    rebuild();
    Q_EMIT scanChanged();
}

// Follows the same order as setScan: drop the old connections, store the model, connect, rebuild,
// then announce. Without a model nothing is selected and no row has a status.
void SystemDataContent::setActions(ActionViewModel* actions)
{
    if (actions_ == actions)
        return;
    for (const auto& connection : actionConnections_)
        disconnect(connection);
    actionConnections_.clear();
    actions_ = actions;
    if (actions) {
        const auto refresh = [this] { rebuild(); };
        actionConnections_ << connect(actions, &ActionViewModel::selectionChanged, this, refresh)
                           << connect(actions, &ActionViewModel::rowStatusChanged, this, refresh)
                           << connect(actions, &ActionViewModel::isBusyChanged, this, refresh);
    }
    rebuild();
    Q_EMIT actionsChanged();
}

QSet<QString> SystemDataContent::selectedIDs() const
{
    return actions_ ? actions_->selection().ids : QSet<QString>{};
}

// No action model counts as not busy, so rows may then be enabled, yet writeSelection drops the
// change.
bool SystemDataContent::actionsBusy() const
{
    return actions_ && actions_->isBusy();
}

QVariantMap SystemDataContent::statusOf(const QString& itemID) const
{
    if (!actions_)
        return {};
    const auto found = actions_->rowStatus().find(itemID);
    if (found == actions_->rowStatus().end())
        return {};
    return rowStatusMap(found->second);
}

void SystemDataContent::writeSelection(const QSet<QString>& ids)
{
    if (actions_)
        actions_->setSelection(ItemSelection{ids});
}

// Works on locals first and assigns the members together at the end. With no scan model the
// defaults stand: no report, no roots, no accounting, and both flags false.
void SystemDataContent::rebuild()
{
    std::optional<ScanReport> report;
    std::vector<std::filesystem::path> roots;
    std::optional<AccountingResult> accounting;
    bool measuring = false;
    bool scanning = false;
    if (scan_) {
        report = scan_->report();
        roots = scan_->yourFilesRoots();
        accounting = scan_->accounting().result();
        measuring = scan_->accounting().isMeasuring();
        scanning = scan_->isScanning();
    }

    const SystemDataLayout layout = SystemDataLayout::build(report, roots, accounting);
    const QSet<QString> selected = selectedIDs();
    const bool enabled = !actionsBusy();
    QVariantList sections;
    for (const SystemDataSection& section : layout.sections) {
        // Quarantine and the needs and notShown buckets are for display only. Wrapping the bucket
        // in Kind compares whole variants, so a snapshots section is simply unequal to both and
        // stays cleanable.
        const bool cleanable = !std::holds_alternative<SystemDataSection::Quarantine>(section.kind)
            && section.kind != SystemDataSection::Kind(Bucket::needs)
            && section.kind != SystemDataSection::Kind(Bucket::notShown);
        QVariantList rows;
        for (const ScanItem& item : section.items)
            rows.append(rowOf(item, selected.contains(item.id), enabled && cleanable, statusOf(item.id)));
        QVariantList yourFiles;
        // In a section that is not cleanable, these rows drop selection and status altogether,
        // whereas the ordinary rows above are only disabled and keep both.
        for (const ScanItem& item : section.inYourFiles)
            yourFiles.append(cleanable ? rowOf(item, selected.contains(item.id), enabled, statusOf(item.id))
                                       : rowOf(item, false, false, {}));
        QStringList reasons;
        bool asksForFullDiskAccess = false;
        // The file system reserve has its own figure; every other reason is worded with the
        // section's bytes, or 0 when they are unknown. One fullDiskAccessOff among the reasons is
        // enough to set the flag.
        for (const NotShownReason reason : section.reasons) {
            const std::int64_t bytes
                = reason == NotShownReason::fileSystemReserve ? section.reserved : section.bytes.value_or(0);
            reasons.append(Copy::notShownReason(reason, bytes));
            asksForFullDiskAccess = asksForFullDiskAccess || reason == NotShownReason::fullDiskAccessOff;
        }
        // Unknown bytes are written as 0, so hasBytes is what tells them from a measured zero.
        // Byte counts travel as double, which holds whole numbers exactly up to 2^53.
        sections.append(QVariantMap{
            {QStringLiteral("key"), kindKey(section.kind)},
            {QStringLiteral("title"), SystemDataSection::title(section.kind)},
            {QStringLiteral("summary"), SystemDataSection::summary(section.kind)},
            {QStringLiteral("hasBytes"), section.bytes.has_value()},
            {QStringLiteral("bytes"), double(section.bytes.value_or(0))},
            {QStringLiteral("bytesText"), formatByteCount(section.bytes.value_or(0))},
            {QStringLiteral("part"), barPart(section.kind)},
            {QStringLiteral("cleanable"), cleanable},
            {QStringLiteral("items"), rows},
            {QStringLiteral("inYourFiles"), yourFiles},
            {QStringLiteral("reasonTexts"), reasons},
            {QStringLiteral("asksForFullDiskAccess"), asksForFullDiskAccess},
        });
    }

    // All members change before the single contentChanged, so a listener never sees new sections
    // beside an old accounting or selectable list.
    sections_ = sections;
    accounting_ = accounting;
    selectable_ = SystemDataLayout::actionableItems(layout.sections);
    isMeasuring_ = measuring;
    isScanning_ = scanning;
    hasReport_ = report.has_value();
    finishedAt_ = report ? report->finishedAt.toString(Qt::ISODateWithMs) : QString();
    Q_EMIT contentChanged();
}

QString SystemDataContent::systemDataText() const
{
    return accounting_ ? formatByteCount(accounting_->systemData) : QString();
}

// An empty map means there is no accounting yet. Bucket keys are the same raw values that barPart
// gives the sections, which lets a section be matched to its part of the bar.
QVariantMap SystemDataContent::barResult() const
{
    if (!accounting_)
        return {};
    QVariantMap buckets;
    for (const auto& [bucket, bytes] : accounting_->buckets)
        buckets.insert(rawValue(bucket), double(bytes));
    return {{QStringLiteral("buckets"), buckets}, {QStringLiteral("quarantine"), double(accounting_->quarantine)}};
}

QVariant SystemDataContent::selectableItems() const
{
    return QVariant::fromValue(ScanItemList{selectable_});
}

// Only items in the stored selectable list can be toggled; an id outside it is ignored.
void SystemDataContent::toggle(const QString& itemID)
{
    const auto found = std::find_if(selectable_.begin(), selectable_.end(), [&](const ScanItem& item) { return item.id == itemID; });
    if (found == selectable_.end())
        return;
    // The new selection is complete before it is written. Writing can lead to a rebuild that
    // replaces selectable_, so the found iterator must not be used after that call.
    const ItemSelection toggled = ItemSelection{selectedIDs()}.toggle(*found, selectable_);
    writeSelection(toggled.ids);
}

// Carries the whole item beside its display texts, so a row can hand it back to C++. An empty
// lockReason stands for none. The caller decides selected and enabled, while actionable depends on
// the item alone.
QVariantMap SystemDataContent::rowOf(const ScanItem& item, bool selected, bool enabled, const QVariantMap& status)
{
    const QString symbol = symbolName(item.source);
    return {
        {QStringLiteral("id"), item.id},
        {QStringLiteral("item"), QVariant::fromValue(item)},
        {QStringLiteral("title"), item.title},
        {QStringLiteral("what"), item.explanation.what},
        {QStringLiteral("lockReason"), item.lockReason.value_or(QString())},
        {QStringLiteral("sizeText"), formatByteCount(item.size)},
        // A source whose symbol is not bundled shows the folder, as one without a symbol does.
        {QStringLiteral("symbol"), symbolResource(symbol) ? symbol : QStringLiteral("folder")},
        {QStringLiteral("selected"), selected},
        {QStringLiteral("actionable"), isActionable(item)},
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("status"), status},
    };
}

} // namespace sorvaline
