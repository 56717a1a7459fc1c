#pragma once
// The System Data page's content as QML draws it: the sections of the layout with their rows, the big
// figure and bar of the accounting, the items the selection bar offers, and the row toggle. Rebuilt
// whenever the report, the user's folders, the accounting or the selection change.
#include <QObject>
#include <QPointer>
#include <QVariant>

#ifndef Q_MOC_RUN
#include "model/ScanItem.h"
#include "viewmodels/ActionViewModel.h"
#include "viewmodels/ScanViewModel.h"
#include "viewmodels/SystemDataLayout.h"
#include "vocabulary/SidebarSection.h"
#include <optional>
#include <vector>
#endif

namespace sorvaline {

class SystemDataContent : public QObject {
    Q_OBJECT
    Q_PROPERTY(sorvaline::ScanViewModel* scan READ scan WRITE setScan NOTIFY scanChanged)
    Q_PROPERTY(sorvaline::ActionViewModel* actions READ actions WRITE setActions NOTIFY actionsChanged)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY contentChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY contentChanged)
    Q_PROPERTY(QString systemDataText READ systemDataText NOTIFY contentChanged)
    Q_PROPERTY(QVariantMap barResult READ barResult NOTIFY contentChanged)
    Q_PROPERTY(bool isMeasuring READ isMeasuring NOTIFY contentChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY contentChanged)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY contentChanged)
    Q_PROPERTY(QString reportFinishedAt READ reportFinishedAt NOTIFY contentChanged)
    Q_PROPERTY(QVariant selectableItems READ selectableItems NOTIFY contentChanged)
    Q_PROPERTY(int selectableCount READ selectableCount NOTIFY contentChanged)
    // The section "Show Quarantine" opens, numbered as the pages send sections.
    Q_PROPERTY(int quarantineSection READ quarantineSection CONSTANT)

public:
    explicit SystemDataContent(QObject* parent = nullptr);

    ScanViewModel* scan() const { return scan_; }
    void setScan(ScanViewModel* scan);
    ActionViewModel* actions() const { return actions_; }
    void setActions(ActionViewModel* actions);

    QVariantList sections() const { return sections_; }
    bool hasResult() const { return accounting_.has_value(); }
    QString systemDataText() const;
    QVariantMap barResult() const;
    bool isMeasuring() const { return isMeasuring_; }
    bool isScanning() const { return isScanning_; }
    bool hasReport() const { return hasReport_; }
    QString reportFinishedAt() const { return finishedAt_; }
    QVariant selectableItems() const;
    int selectableCount() const { return int(selectable_.size()); }
    static int quarantineSection() { return int(SidebarSection::quarantine); }

    // Selects or deselects the item, deselecting its alternatives anywhere on the page.
    Q_INVOKABLE void toggle(const QString& itemID);

    // The row of one item as the views read it; `item` carries the item itself for the item row.
    static QVariantMap rowOf(const ScanItem& item, bool selected, bool enabled, const QVariantMap& status);

Q_SIGNALS:
    void scanChanged();
    void actionsChanged();
    void contentChanged();

private:
    void rebuild();
    QSet<QString> selectedIDs() const;
    bool actionsBusy() const;
    QVariantMap statusOf(const QString& itemID) const;
    void writeSelection(const QSet<QString>& ids);

    QPointer<ScanViewModel> scan_;
    QPointer<ActionViewModel> actions_;
    QList<QMetaObject::Connection> scanConnections_;
    QList<QMetaObject::Connection> actionConnections_;
    QVariantList sections_;
    std::optional<AccountingResult> accounting_;
    std::vector<ScanItem> selectable_;
    bool isMeasuring_ = false;
    bool isScanning_ = false;
    bool hasReport_ = false;
    QString finishedAt_;
};

} // namespace sorvaline
