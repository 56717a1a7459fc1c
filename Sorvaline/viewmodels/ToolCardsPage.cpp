/*
 * Keeps a section's tool cards in step with the scan, the actions and the filters, and passes the
 * page's commands on to them. connectSources wires the signals of the objects that are set;
 * refresh then turns the report into tools, notes, totals and card rows, and refreshPanel fills
 * the rows of the one expanded card. Changes to the selection or a row's status go to refreshPanel
 * alone. A focus request ends in honourFocus, which may widen the filter and expand a card before
 * it asks for a scroll. Filter and selection commands don't touch the rows themselves but rely on
 * the connected signals.
 */
#include "viewmodels/ToolCardsPage.h"

#include "vocabulary/DisplayTexts.h"
#include "viewmodels/ActionViewModel.h"
#include "viewmodels/ApplyMessages.h"
#include "viewmodels/CardKey.h"
#include "viewmodels/CardSummary.h"
#include "viewmodels/ItemFilterStore.h"
#include "viewmodels/OriginGroup.h"
#include "viewmodels/ScanTotals.h"
#include "viewmodels/ScanViewModel.h"

#include <algorithm>

namespace sorvaline {

namespace {

// The match is exact. An unknown name gives nullopt, on which the commands below do nothing.
std::optional<SourceID> sourceNamed(const QString& name)
{
    for (const SourceID source : allSourceIDs)
        if (rawValue(source) == name)
            return source;
    return std::nullopt;
}

QString phaseName(const CardPhase& phase)
{
    if (phase.is<CardPhase::Lifted>())
        return QStringLiteral("lifted");
    if (phase.is<CardPhase::Confirming>())
        return QStringLiteral("confirming");
    if (phase.is<CardPhase::Cleaning>())
        return QStringLiteral("cleaning");
    if (phase.is<CardPhase::Finished>())
        return QStringLiteral("finished");
    if (phase.is<CardPhase::Failed>())
        return QStringLiteral("failed");
    // A phase that none of the tests above matched reads as idle.
    return QStringLiteral("idle");
}

std::vector<SourceID> sectionSources(SidebarSection section)
{
    const auto listed = sources(section);
    return {listed.begin(), listed.end()};
}

} // namespace

QVariant ToolCardListModel::data(const QModelIndex& index, int role) const
{
    // The size is cast to int so that both sides of the comparison are signed. An invalid QVariant
    // reaches QML as undefined.
    if (!index.isValid() || index.row() >= int(rows().size()))
        return {};
    const ToolCardRowData& row = rows()[std::size_t(index.row())];
    switch (role) {
    case SourceRole: return row.key;
    case ItemCountRole: return row.itemCount;
    case PhaseRole: return row.phase;
    case ReminderRole: return row.reminder;
    case ExpandedRole: return row.expanded;
    case RaisedRole:
        // Worked out from the phase instead of stored, so the two can't disagree; a finished or
        // failed card is no longer raised.
        return row.phase == QLatin1String("lifted") || row.phase == QLatin1String("confirming")
               || row.phase == QLatin1String("cleaning");
    case ContentRole: return row.content;
    case CardPhaseRole: return row.cardPhase;
    case LabelRole: return row.accessibleLabel;
    default: return {};
    }
}

QHash<int, QByteArray> ToolCardListModel::roleNames() const
{
    // Delegates reach a role by these names, so a new role needs an entry here as well as a case
    // in data.
    return {{SourceRole, "source"},   {ItemCountRole, "itemCount"}, {PhaseRole, "phase"},
            {ReminderRole, "reminder"}, {ExpandedRole, "expanded"},  {RaisedRole, "raised"},
            {ContentRole, "content"}, {CardPhaseRole, "cardPhase"}, {LabelRole, "accessibleLabel"}};
}

QVariantMap rowStatusMap(const std::optional<RowStatus>& status)
{
    // No status gives an empty map, so a reader finds no "kind" at all; a status that is neither
    // done, failed nor running is reported as waiting.
    if (!status)
        return {};
    if (const auto* done = status->get<RowStatus::Done>())
        return {{QStringLiteral("kind"), QStringLiteral("done")},
                {QStringLiteral("message"), done->message},
                {QStringLiteral("note"), done->note.value_or(QString())}};
    if (const auto* failed = status->get<RowStatus::Failed>())
        return {{QStringLiteral("kind"), QStringLiteral("failed")}, {QStringLiteral("message"), failed->message}};
    if (status->is<RowStatus::Running>())
        return {{QStringLiteral("kind"), QStringLiteral("running")}};
    return {{QStringLiteral("kind"), QStringLiteral("waiting")}};
}

QVariant PanelRowListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows().size()))
        return {};
    const PanelRowData& row = rows()[std::size_t(index.row())];
    switch (role) {
    case KeyRole: return row.key;
    case IsHeaderRole: return row.isHeader;
    case HeaderTitleRole: return row.headerTitle;
    case HeaderCountRole: return row.headerCount;
    // A header row has no item of its own, so it answers with an invalid value instead of a
    // default-built ScanItem.
    case ItemRole: return row.isHeader ? QVariant() : QVariant::fromValue(row.item);
    case SelectedRole: return row.selected;
    case StatusRole: return rowStatusMap(row.status);
    case FocusedRole: return row.focused;
    default: return {};
    }
}

QHash<int, QByteArray> PanelRowListModel::roleNames() const
{
    return {{KeyRole, "key"},         {IsHeaderRole, "isHeader"}, {HeaderTitleRole, "headerTitle"},
            {HeaderCountRole, "headerCount"}, {ItemRole, "item"}, {SelectedRole, "selected"},
            {StatusRole, "status"},   {FocusedRole, "focused"}};
}

int PanelRowListModel::indexOfKey(const QString& key) const
{
    const auto found = std::find_if(rows().begin(), rows().end(), [&](const PanelRowData& row) { return row.key == key; });
    return found == rows().end() ? -1 : int(found - rows().begin());
}

ToolCardsPage::ToolCardsPage(QObject* parent)
    : QObject(parent)
{
}

void ToolCardsPage::attach(ScanViewModel* scan, ActionViewModel* actions, ItemFilterStore* filters, SidebarSection section)
{
    // Sets all four before connecting, so the page is rebuilt once and not after each; unlike the
    // setters below, it sends no change signal for them.
    scan_ = scan;
    actions_ = actions;
    filters_ = filters;
    section_ = section;
    connectSources();
}

ScanViewModel* ToolCardsPage::scanObject() const { return scan_; }
ActionViewModel* ToolCardsPage::actionsObject() const { return actions_; }
ItemFilterStore* ToolCardsPage::filtersObject() const { return filters_; }

void ToolCardsPage::setScanObject(ScanViewModel* scan)
{
    // The new object is stored before the signal goes out, so that handlers already read it.
    scan_ = scan;
    Q_EMIT scanChanged();
    connectSources();
}

void ToolCardsPage::setActionsObject(ActionViewModel* actions)
{
    actions_ = actions;
    Q_EMIT actionsChanged();
    connectSources();
}

void ToolCardsPage::setFiltersObject(ItemFilterStore* filters)
{
    filters_ = filters;
    Q_EMIT filtersChanged();
    connectSources();
}

void ToolCardsPage::setSectionName(const QString& name)
{
    const std::optional<SidebarSection> section = sidebarSectionFromRaw(name);
    // The connections don't depend on the section, so a new one needs a refresh but no rewiring.
    if (!section || *section == section_)
        return;
    section_ = *section;
    Q_EMIT sectionChanged();
    refresh();
}

void ToolCardsPage::setFocusItemID(const QString& id)
{
    // An empty id drops the whole request, serial included. A new id keeps the serial in place:
    // with item a and serial 4 set, choosing b gives b with 4; with no earlier request the serial
    // starts at 0.
    if (id.isEmpty())
        setFocus(std::nullopt);
    else
        setFocus(FocusRequest{id, focus_ ? focus_->serial : 0});
}

void ToolCardsPage::setFocusSerial(qint64 serial)
{
    // Without a request there is nothing to attach the serial to and it is dropped, so the id has
    // to be set first.
    if (focus_)
        setFocus(FocusRequest{focus_->itemID, serial});
}

void ToolCardsPage::setFocus(std::optional<FocusRequest> focus)
{
    if (focus == focus_)
        return;
    focus_ = std::move(focus);
    Q_EMIT focusChanged();
    // Marks the focused row in the panel as it stands; honourFocus may then expand another card,
    // which fills the panel again.
    refreshPanel();
    honourFocus();
}

void ToolCardsPage::connectSources()
{
    // Old connections go first: otherwise a replaced object would keep refreshing the page, and
    // setting the same one twice would run each handler twice.
    for (const auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
    const auto refreshAll = [this] { refresh(); };
    if (scan_) {
        connections_ << connect(scan_, &ScanViewModel::reportChanged, this, refreshAll)
                     << connect(scan_, &ScanViewModel::isScanningChanged, this, refreshAll)
                     << connect(scan_, &ScanViewModel::developerModeChanged, this, refreshAll)
                     << connect(scan_, &ScanViewModel::reportTotalsChanged, this, refreshAll);
    }
    if (actions_) {
        // Selection and row status show only in the panel's rows, so the cards are left alone;
        // phases and reminders are part of the card rows and need the full refresh.
        connections_ << connect(actions_, &ActionViewModel::selectionChanged, this, [this] { refreshPanel(); })
                     << connect(actions_, &ActionViewModel::rowStatusChanged, this, [this] { refreshPanel(); })
                     << connect(actions_, &ActionViewModel::isBusyChanged, this, [this] { Q_EMIT busyChanged(); })
                     << connect(actions_, &ActionViewModel::cardPhasesChanged, this, refreshAll)
                     << connect(actions_, &ActionViewModel::cardBackupRemindersChanged, this, refreshAll);
    }
    if (filters_)
        connections_ << connect(filters_, &ItemFilterStore::filtersChanged, this, refreshAll);
    // A newly set object may already hold a report, so the page doesn't wait for its next signal.
    // refresh doesn't announce the busy state, hence the extra signal.
    refresh();
    Q_EMIT busyChanged();
}

ItemFilter ToolCardsPage::filter() const { return filters_ ? filters_->filter(section_) : ItemFilter::all(); }

void ToolCardsPage::refresh()
{
    // One moment is used for both lists, so that they are judged by the same date.
    const QDateTime date = now();
    const std::optional<ScanReport> report = scan_ ? scan_->report() : std::nullopt;
    allTools_ = report ? developerTools(*report, section_, std::nullopt, date) : std::vector<DeveloperTool>{};
    const ItemFilter current = filter();
    // Without an active filter the full list is reused. Both are kept because the source options
    // and the placeholder need to know what the filter hides.
    shownTools_ = current.isActive() && report ? developerTools(*report, section_, current, date) : allTools_;
    shownItems_ = itemsOfTools(shownTools_);

    const std::vector<SourceID> listed = sectionSources(section_);
    notes_.clear();
    // Notes follow the section's order of sources, one for each error text, and exist only for
    // sections that have a card group; sources without a result in the report are passed over.
    if (report && toolCardGroup(section_)) {
        for (const SourceID source : listed) {
            const auto result = report->results.find(source);
            if (result == report->results.end())
                continue;
            for (const QString& text : result->second.errors)
                notes_.push_back(SourceNote{source, text});
        }
    }
    totals_.reset();
    if (filters_) {
        // Unfiltered, the report's ready totals serve, and may still be absent; with a filter they
        // are added up again from the items shown.
        if (!current.isActive()) {
            std::optional<std::vector<SourceTotal>> perSource;
            if (scan_ && scan_->reportTotals())
                perSource = scan_->reportTotals()->perSource;
            totals_ = SectionTotals::forSources(perSource, listed);
        } else {
            totals_ = SectionTotals::forSources(sourceTotals(shownItems_, listed), listed);
        }
    }

    std::vector<SourceID> shownSources;
    for (const DeveloperTool& tool : shownTools_)
        shownSources.push_back(tool.id());
    // Collapses the expanded card once its tool has left the list. With A and B shown and B
    // expanded, a change to A alone collapses B, while adding C leaves it open. The first refresh
    // has no earlier list to compare with and collapses nothing.
    if (shownSources_ && *shownSources_ != shownSources && expanded_
        && std::find(shownSources.begin(), shownSources.end(), *expanded_) == shownSources.end())
        setExpanded(std::nullopt);
    shownSources_ = shownSources;

    std::vector<ToolCardRowData> rows;
    for (const DeveloperTool& tool : shownTools_) {
        const CardKey key = CardKey::source(tool.id());
        const CardPhase phase = actions_ ? actions_->cardPhase(key) : CardPhase::idle();
        ToolCardRowData row;
        row.key = rawValue(tool.id());
        row.itemCount = int(tool.items.size());
        row.phase = phaseName(phase);
        if (actions_) {
            const auto reminder = actions_->cardBackupReminders().find(key);
            if (reminder != actions_->cardBackupReminders().end())
                row.reminder = reminder->second;
        }
        row.expanded = expanded_ == tool.id();
        // Runs last, when the row already has its key, count, phase, reminder and expanded state.
        describeCard(tool, phase, row);
        rows.push_back(std::move(row));
    }
    // Both models are filled before the signals go out, so handlers find the new rows; the focus
    // comes last because a scroll needs its row to be there.
    tools_.replace(rows);
    refreshPanel();
    Q_EMIT contentChanged();
    Q_EMIT filterChanged();
    honourFocus();
}

void ToolCardsPage::refreshPanel()
{
    std::vector<PanelRowData> rows;
    // With no card expanded, or the expanded one not shown, nothing matches and the panel is
    // emptied below.
    const auto tool = std::find_if(shownTools_.begin(), shownTools_.end(),
                                   [&](const DeveloperTool& t) { return expanded_ == t.id(); });
    if (tool != shownTools_.end()) {
        const auto addItem = [&](const ScanItem& item) {
            PanelRowData row;
            row.key = item.id;
            row.item = item;
            if (actions_) {
                row.selected = actions_->selection().ids.contains(item.id);
                const auto status = actions_->rowStatus().find(item.id);
                if (status != actions_->rowStatus().end())
                    row.status = status->second;
            }
            row.focused = focus_ && focus_->itemID == item.id;
            rows.push_back(std::move(row));
        };
        const std::vector<OriginGroup> groups = OriginGroup::groups(tool->id(), tool->items);
        // No groups means the tool isn't split by origin, so its items are listed without headers.
        if (groups.empty()) {
            for (const ScanItem& item : tool->items)
                addItem(item);
        }
        for (const OriginGroup& group : groups) {
            PanelRowData header;
            // The prefix keeps header keys apart from item ids, since indexOfKey searches both in
            // one list.
            header.key = QStringLiteral("header:") + rawValue(group.origin);
            header.isHeader = true;
            header.headerTitle = originTitle(group.origin);
            header.headerCount = int(group.items.size());
            rows.push_back(std::move(header));
            for (const ScanItem& item : group.items)
                addItem(item);
        }
    }
    panel_.replace(rows);
}

void ToolCardsPage::honourFocus()
{
    // Leaves before the key is recorded, so a focus set ahead of the scan is still pending when
    // the scan arrives.
    if (!scan_)
        return;
    std::optional<QDateTime> finishedAt;
    if (scan_->report())
        finishedAt = scan_->report()->finishedAt;
    // Pairs the request with the report's finish time, so a later filter change doesn't scroll the
    // page again, while a newly finished report does. A request whose item wasn't found counts as
    // handled too, until one of the two changes.
    const FocusScrollKey key{focus_, finishedAt};
    if (lastFocusKey_ == key)
        return;
    // Must be recorded before reveal is called: reveal may change the filter, whose signal runs
    // refresh and so comes back here, and the recorded key is what ends that inner call.
    lastFocusKey_ = key;
    if (focus_ && reveal(focus_->itemID))
        Q_EMIT scrollRequested(focus_->itemID);
}

bool ToolCardsPage::reveal(const std::optional<QString>& itemID)
{
    if (!itemID)
        return false;
    const QDateTime date = now();
    const std::optional<ScanReport> report = scan_ ? scan_->report() : std::nullopt;
    // Searches the section without its filter, since the wanted item may be one the filter hides.
    const std::vector<DeveloperTool> tools =
        report ? developerTools(*report, section_, std::nullopt, date) : std::vector<DeveloperTool>{};
    const std::vector<ScanItem> items = itemsOfTools(tools);
    if (filters_) {
        const ItemFilter current = filter();
        const ItemFilter revealing = current.revealing(itemID, items, date);
        // The filter is written back only if it has to change to show the item, and the selection
        // is then trimmed to match it.
        if (revealing != current) {
            filters_->setFilter(revealing, section_);
            if (actions_)
                actions_->dropHiddenFromSelection(revealing, items, date);
        }
    }
    const auto holder = std::find_if(tools.begin(), tools.end(), [&](const DeveloperTool& tool) {
        return std::any_of(tool.items.begin(), tool.items.end(), [&](const ScanItem& item) { return item.id == *itemID; });
    });
    // No tool of this section holds the item: no card is expanded and the caller asks for no
    // scroll.
    if (holder == tools.end())
        return false;
    setExpanded(holder->id());
    return true;
}

void ToolCardsPage::setExpanded(std::optional<SourceID> source)
{
    if (source == expanded_)
        return;
    expanded_ = source;
    Q_EMIT expandedChanged();
    // Only the expanded flags change, so the present rows are copied and replaced without going
    // back to the report.
    std::vector<ToolCardRowData> rows = tools_.rows();
    for (ToolCardRowData& row : rows)
        row.expanded = expanded_ && row.key == rawValue(*expanded_);
    tools_.replace(rows);
    refreshPanel();
}

QString ToolCardsPage::expandedName() const { return expanded_ ? rawValue(*expanded_) : QString(); }
bool ToolCardsPage::hasReport() const { return scan_ && scan_->hasReport(); }
bool ToolCardsPage::isScanning() const { return scan_ && scan_->isScanning(); }
bool ToolCardsPage::developerMode() const { return scan_ && scan_->developerMode(); }

QString ToolCardsPage::placeholder() const
{
    // The order of the tests matters: cards on show need no placeholder, then "filtered" says the
    // filter hid them, and only a section with no tools at all gets to the last two. While a scan
    // runs, the agents section reads "empty", not "developerModeOff".
    if (!shownTools_.empty())
        return {};
    if (!allTools_.empty())
        return QStringLiteral("filtered");
    if (section_ == SidebarSection::developerAgents && !developerMode() && !isScanning())
        return QStringLiteral("developerModeOff");
    return QStringLiteral("empty");
}

QVariantList ToolCardsPage::sourceOptions() const
{
    QVariantList options;
    // Built from the unfiltered tools, so a source the filter hides can still be picked.
    for (const DeveloperTool& tool : allTools_)
        options.append(QVariantMap{{QStringLiteral("source"), rawValue(tool.id())},
                                   {QStringLiteral("title"), title(tool.id())}});
    return options;
}

QVariantList ToolCardsPage::sourceNotesValue() const
{
    QVariantList notes;
    for (const SourceNote& note : notes_)
        notes.append(QVariantMap{{QStringLiteral("source"), rawValue(note.source)},
                                 {QStringLiteral("title"), title(note.source)},
                                 {QStringLiteral("text"), note.text}});
    return notes;
}

int ToolCardsPage::olderThanDays() const
{
    const ItemFilter current = filter();
    // -1 stands for no age limit, and setAgeFilter reads a negative number the same way.
    return current.olderThanDays ? int(*current.olderThanDays) : -1;
}

QStringList ToolCardsPage::filterSources() const
{
    QStringList names;
    for (const SourceID source : filter().sources)
        names << rawValue(source);
    return names;
}

QStringList ToolCardsPage::filterSafety() const
{
    QStringList names;
    for (const SafetyLevel level : filter().safety)
        names << rawValue(level);
    return names;
}

void ToolCardsPage::applyFilter(const ItemFilter& newFilter)
{
    if (!filters_)
        return;
    const QDateTime date = now();
    // Copied before the filter is set, because the signal that follows may rebuild allTools_. The
    // list is the unfiltered one, so items that the new filter hides can be recognised in the
    // selection.
    const std::vector<ScanItem> items = itemsOfTools(allTools_);
    filters_->setFilter(newFilter, section_);
    if (actions_)
        actions_->dropHiddenFromSelection(newFilter, items, date);
}

void ToolCardsPage::setAgeFilter(int days)
{
    ItemFilter next = filter();
    // Zero is kept as a limit; only a negative number removes it.
    next.olderThanDays = days < 0 ? std::nullopt : std::optional<std::int64_t>(days);
    applyFilter(next);
}

void ToolCardsPage::toggleFilterSource(const QString& name)
{
    const std::optional<SourceID> source = sourceNamed(name);
    if (!source)
        return;
    ItemFilter next = filter();
    // erase returns how many entries it removed, so 0 means the source wasn't there and is added:
    // from A and B, toggling B leaves A, and toggling it again brings B back.
    if (!next.sources.erase(*source))
        next.sources.insert(*source);
    applyFilter(next);
}

void ToolCardsPage::toggleFilterSafety(const QString& name)
{
    const std::optional<SafetyLevel> level = safetyLevelFromRaw(name);
    if (!level)
        return;
    ItemFilter next = filter();
    if (!next.safety.erase(*level))
        next.safety.insert(*level);
    applyFilter(next);
}

void ToolCardsPage::clearFilters() { applyFilter(ItemFilter::all()); }

void ToolCardsPage::toggleCard(const QString& name)
{
    const std::optional<SourceID> source = sourceNamed(name);
    if (!source)
        return;
    // A card in the middle of an action, or still showing its outcome, can't be opened or closed;
    // it has to be idle again first.
    if (actions_ && !actions_->cardPhase(CardKey::source(*source)).is<CardPhase::Idle>())
        return;
    // The open card closes; another source takes its place, as one card at most is expanded.
    setExpanded(expanded_ == source ? std::nullopt : source);
}

void ToolCardsPage::toggleItem(const QString& id)
{
    if (!actions_)
        return;
    // Looked up among the shown items, so an id the filter hides changes nothing.
    const auto item = std::find_if(shownItems_.begin(), shownItems_.end(), [&](const ScanItem& i) { return i.id == id; });
    if (item == shownItems_.end())
        return;
    actions_->setSelection(actions_->selection().toggle(*item, shownItems_));
}

void ToolCardsPage::trashCard(const QString& name)
{
    const std::optional<SourceID> source = sourceNamed(name);
    // An unknown name leaves the source empty, which equals no tool's id, so it ends at the check
    // below.
    const auto tool = std::find_if(shownTools_.begin(), shownTools_.end(), [&](const DeveloperTool& t) { return t.id() == source; });
    if (!actions_ || tool == shownTools_.end())
        return;
    // The items are picked under the group's key, but the job starts under the source's own key,
    // the one confirmCard, cancelCard and undoCard look for.
    const std::vector<ScanItem> items = cleanableItems(tool->group.cleanable, CardKey::group(CardGroup::developerTools));
    actions_->startTrashCard(CardKey::source(*source), items);
}

void ToolCardsPage::confirmCard(const QString& name)
{
    const std::optional<SourceID> source = sourceNamed(name);
    if (!actions_ || !source)
        return;
    const CardKey key = CardKey::source(*source);
    const auto job = actions_->cardJobs().find(key);
    // Held as a local copy because confirming points into it.
    const CardPhase phase = actions_->cardPhase(key);
    const auto* confirming = phase.get<CardPhase::Confirming>();
    if (job == actions_->cardJobs().end() && !confirming)
        return;
    // The plan of the confirming phase comes before the job's. Without that phase the check above
    // has made sure the job exists, so it can be read here.
    const ConfirmKind kind = confirming ? confirming->plan : job->second.plan;
    actions_->startConfirmCard(key, kind);
}

void ToolCardsPage::cancelCard(const QString& name)
{
    if (const std::optional<SourceID> source = sourceNamed(name); actions_ && source)
        actions_->cancelCard(CardKey::source(*source));
}

void ToolCardsPage::undoCard(const QString& name)
{
    if (const std::optional<SourceID> source = sourceNamed(name); actions_ && source) {
        actions_->startUndoCard(CardKey::source(*source));
    }
}

bool ToolCardsPage::isBusy() const { return actions_ && actions_->isBusy(); }

// Adds nothing: content, card phase and label keep their default values.
void ToolCardsPage::describeCard(const DeveloperTool&, const CardPhase&, ToolCardRowData&) const {}

QString ToolCardsPage::summaryLine(const QVariant& summary) const
{
    const QVariantMap map = summary.toMap();
    // Keys missing from the map count as 0. The namespace is spelled out because this method's own
    // name hides the free function.
    return sorvaline::summaryLine(map.value(QStringLiteral("quarantined")).toLongLong(),
                                  map.value(QStringLiteral("archived")).toLongLong(),
                                  map.value(QStringLiteral("deleted")).toLongLong());
}

} // namespace sorvaline
