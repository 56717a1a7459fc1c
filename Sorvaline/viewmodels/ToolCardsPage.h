#pragma once
// What an item page shows of the scan and action view models: its tool cards, the open card's rows,
// the section's filter and totals, which placeholder stands in for an empty list, and the focus
// request it honours. Every decision goes back to the view models and the filter store.
#include <QAbstractListModel>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#ifndef Q_MOC_RUN
#include "model/ScanItem.h"
#include "viewmodels/Navigator.h"
#include "vocabulary/SidebarSection.h"
#include "viewmodels/CardPhase.h"
#include "viewmodels/DeveloperTool.h"
#include "viewmodels/IdListModel.h"
#include "viewmodels/ItemFilter.h"
#include "viewmodels/RowStatus.h"
#include "viewmodels/ScanItemList.h"
#include "viewmodels/SectionTotals.h"
#include <functional>
#include <optional>
#include <vector>
#endif

namespace sorvaline {

class ActionViewModel;
class ItemFilterStore;
class ScanViewModel;

struct ToolCardRowData {
    QString key; // the source's raw value
    int itemCount = 0;
    QString phase; // idle, lifted, confirming, cleaning, finished, failed
    QString reminder;
    bool expanded = false;
    // What the cleanup card draws, as the overview's cards hand it to the card views.
    QVariantMap content;
    QVariantMap cardPhase;
    QString accessibleLabel;
    bool operator==(const ToolCardRowData&) const = default;
};

class ToolCardListModel : public IdListModel<ToolCardRowData> {
    Q_OBJECT
public:
    enum Role { SourceRole = Qt::UserRole + 1, ItemCountRole, PhaseRole, ReminderRole, ExpandedRole, RaisedRole,
                ContentRole, CardPhaseRole, LabelRole };
    using IdListModel::IdListModel;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

// One line of an open card: an origin header or an item.
struct PanelRowData {
    QString key; // "header:<origin>" or the item's id
    bool isHeader = false;
    QString headerTitle;
    int headerCount = 0;
    ScanItem item;
    bool selected = false;
    std::optional<RowStatus> status;
    bool focused = false;
    bool operator==(const PanelRowData&) const = default;
};

class PanelRowListModel : public IdListModel<PanelRowData> {
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1, IsHeaderRole, HeaderTitleRole, HeaderCountRole, ItemRole, SelectedRole,
                StatusRole, FocusedRole };
    using IdListModel::IdListModel;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int indexOfKey(const QString& key) const;
};

// A sentence a source added to its result, such as a report it could not read.
struct SourceNote {
    SourceID source = SourceID::claudeCode;
    QString text;
    bool operator==(const SourceNote&) const = default;
};

// A row status as QML reads it: {kind: "done" | "failed" | "waiting" | "running", message, note}.
QVariantMap rowStatusMap(const std::optional<RowStatus>& status);

class ToolCardsPage : public QObject {
    Q_OBJECT
    Q_PROPERTY(sorvaline::ScanViewModel* scan READ scanObject WRITE setScanObject NOTIFY scanChanged)
    Q_PROPERTY(sorvaline::ActionViewModel* actions READ actionsObject WRITE setActionsObject NOTIFY actionsChanged)
    Q_PROPERTY(sorvaline::ItemFilterStore* filters READ filtersObject WRITE setFiltersObject NOTIFY filtersChanged)
    Q_MOC_INCLUDE("viewmodels/ActionViewModel.h")
    Q_MOC_INCLUDE("viewmodels/ItemFilterStore.h")
    Q_MOC_INCLUDE("viewmodels/ScanViewModel.h")
    Q_PROPERTY(QString section READ sectionName WRITE setSectionName NOTIFY sectionChanged)
    Q_PROPERTY(QString focusItemID READ focusItemID WRITE setFocusItemID NOTIFY focusChanged)
    Q_PROPERTY(qint64 focusSerial READ focusSerial WRITE setFocusSerial NOTIFY focusChanged)

    Q_PROPERTY(QAbstractListModel* tools READ toolsModel CONSTANT)
    Q_PROPERTY(QAbstractListModel* panelRows READ panelModel CONSTANT)
    Q_PROPERTY(QString expanded READ expandedName NOTIFY expandedChanged)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY contentChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY contentChanged)
    Q_PROPERTY(bool developerMode READ developerMode NOTIFY contentChanged)
    Q_PROPERTY(bool hasAllTools READ hasAllTools NOTIFY contentChanged)
    Q_PROPERTY(bool hasShownItems READ hasShownItems NOTIFY contentChanged)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY contentChanged)
    Q_PROPERTY(QVariant shownItems READ shownItemsValue NOTIFY contentChanged)
    Q_PROPERTY(bool hasTotals READ hasTotals NOTIFY contentChanged)
    Q_PROPERTY(double reclaimable READ reclaimable NOTIFY contentChanged)
    Q_PROPERTY(double locked READ locked NOTIFY contentChanged)
    Q_PROPERTY(QVariantList sourceOptions READ sourceOptions NOTIFY contentChanged)
    // [{source, title, text}]: what the section's sources said about the last scan.
    Q_PROPERTY(QVariantList sourceNotes READ sourceNotesValue NOTIFY contentChanged)

    Q_PROPERTY(int olderThanDays READ olderThanDays NOTIFY filterChanged)
    Q_PROPERTY(QStringList filterSources READ filterSources NOTIFY filterChanged)
    Q_PROPERTY(QStringList filterSafety READ filterSafety NOTIFY filterChanged)
    Q_PROPERTY(bool filterActive READ filterActive NOTIFY filterChanged)

    Q_PROPERTY(bool isBusy READ isBusy NOTIFY busyChanged)

public:
    explicit ToolCardsPage(QObject* parent = nullptr);
    // The page's reference clock; the current time unless a test sets another.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

    void attach(ScanViewModel* scan, ActionViewModel* actions, ItemFilterStore* filters, SidebarSection section);

    ScanViewModel* scanObject() const;
    void setScanObject(ScanViewModel* scan);
    ActionViewModel* actionsObject() const;
    void setActionsObject(ActionViewModel* actions);
    ItemFilterStore* filtersObject() const;
    void setFiltersObject(ItemFilterStore* filters);
    QString sectionName() const { return rawValue(section_); }
    void setSectionName(const QString& name);
    QString focusItemID() const { return focus_ ? focus_->itemID : QString(); }
    void setFocusItemID(const QString& id);
    qint64 focusSerial() const { return focus_ ? focus_->serial : 0; }
    void setFocusSerial(qint64 serial);
    void setFocus(std::optional<FocusRequest> focus);

    QAbstractListModel* toolsModel() { return &tools_; }
    QAbstractListModel* panelModel() { return &panel_; }
    const ToolCardListModel& toolRows() const { return tools_; }
    const PanelRowListModel& panelRows() const { return panel_; }

    std::optional<SourceID> expanded() const { return expanded_; }
    QString expandedName() const;
    bool hasReport() const;
    bool isScanning() const;
    bool developerMode() const;
    bool hasAllTools() const { return !allTools_.empty(); }
    bool hasShownItems() const { return !shownItems_.empty(); }
    // "" while cards show; "filtered", "developerModeOff" or "empty" otherwise.
    QString placeholder() const;
    // The shown items as QML hands them on; a subclass may wrap them in its own value type.
    virtual QVariant shownItemsValue() const { return QVariant::fromValue(shownItems_); }
    const std::vector<ScanItem>& shownItems() const { return shownItems_; }
    const std::vector<DeveloperTool>& allTools() const { return allTools_; }
    const std::vector<DeveloperTool>& shownTools() const { return shownTools_; }
    const std::optional<SectionTotals>& totals() const { return totals_; }
    bool hasTotals() const { return totals_.has_value(); }
    double reclaimable() const { return totals_ ? double(totals_->reclaimable) : 0; }
    double locked() const { return totals_ ? double(totals_->locked) : 0; }
    QVariantList sourceOptions() const;
    // In the section's source order, each source's notes in its order; also for sources without items,
    // whatever the filter hides.
    const std::vector<SourceNote>& sourceNotes() const { return notes_; }
    QVariantList sourceNotesValue() const;

    ItemFilter filter() const;
    int olderThanDays() const;
    QStringList filterSources() const;
    QStringList filterSafety() const;
    bool filterActive() const { return filter().isActive(); }

    bool isBusy() const;

    // The filter bar's change: stores the filter and deselects the page's items it hides.
    void applyFilter(const ItemFilter& filter);
    Q_INVOKABLE void setAgeFilter(int days); // below 0: any age
    Q_INVOKABLE void toggleFilterSource(const QString& source);
    Q_INVOKABLE void toggleFilterSafety(const QString& level);
    Q_INVOKABLE void clearFilters();

    // Opens or closes a card; a card that is not idle stays as it is.
    Q_INVOKABLE void toggleCard(const QString& source);
    Q_INVOKABLE void toggleItem(const QString& id);
    // Opens the card holding the item (resetting a filter that hides it); false when no card holds it.
    bool reveal(const std::optional<QString>& itemID);

    Q_INVOKABLE void trashCard(const QString& source);
    Q_INVOKABLE void confirmCard(const QString& source);
    Q_INVOKABLE void cancelCard(const QString& source);
    Q_INVOKABLE void undoCard(const QString& source);

    // The selection bar's line of a summary's byte counts.
    Q_INVOKABLE QString summaryLine(const QVariant& summary) const;

protected:
    // Fills in what the card views draw of a tool's card; the views' own code knows how.
    virtual void describeCard(const DeveloperTool& tool, const CardPhase& phase, ToolCardRowData& row) const;

Q_SIGNALS:
    void scanChanged();
    void actionsChanged();
    void filtersChanged();
    void sectionChanged();
    void focusChanged();
    void expandedChanged();
    void contentChanged();
    void filterChanged();
    void busyChanged();
    // The row of this item should be brought to the middle of the list once laid out.
    void scrollRequested(const QString& itemID);

private:
    void connectSources();
    void refresh();
    void refreshPanel();
    void honourFocus();
    void setExpanded(std::optional<SourceID> source);

    ScanViewModel* scan_ = nullptr;
    ActionViewModel* actions_ = nullptr;
    ItemFilterStore* filters_ = nullptr;
    SidebarSection section_ = SidebarSection::developerAgents;
    std::optional<FocusRequest> focus_;
    std::optional<SourceID> expanded_;
    std::vector<DeveloperTool> allTools_;
    std::vector<DeveloperTool> shownTools_;
    std::vector<ScanItem> shownItems_;
    std::vector<SourceNote> notes_;
    std::optional<SectionTotals> totals_;
    std::optional<std::vector<SourceID>> shownSources_;
    std::optional<FocusScrollKey> lastFocusKey_;
    QList<QMetaObject::Connection> connections_;
    ToolCardListModel tools_;
    PanelRowListModel panel_;
};

} // namespace sorvaline
