#pragma once
// What the window's sidebar shows, worked out from the application model for QML: the rows with their
// badges, the free-space card and the footer's status. Recomputed when the report, the disk split, the
// disk space, the safety net's bytes or the developer mode change. It also holds the sections' pages.
#include "viewmodels/SectionPages.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

namespace sorvaline {

class AppModel;

class WindowState : public QObject {
    Q_OBJECT
    // [{section, title, symbol, group, groupTitle, badge: "" | "items" | "accounting" | "bytes", figure,
    //   splitParts: [{part, bytes}], accounting: {buckets, quarantine}, accessibleText}]
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(QString freeValue READ freeValue NOTIFY diskChanged)
    Q_PROPERTY(QString freeUnit READ freeUnit NOTIFY diskChanged)
    Q_PROPERTY(bool hasDiskBar READ hasDiskBar NOTIFY diskChanged)
    Q_PROPERTY(QVariantMap diskBar READ diskBar NOTIFY diskChanged)
    Q_PROPERTY(int statusRevision READ statusRevision NOTIFY statusChanged)
    Q_PROPERTY(sorvaline::SectionPages* pages READ pages CONSTANT)

public:
    explicit WindowState(AppModel* model, QObject* parent = nullptr);

    QVariantList rows() const { return rows_; }
    QString freeValue() const { return freeValue_; }
    QString freeUnit() const { return freeUnit_; }
    bool hasDiskBar() const { return hasDiskBar_; }
    QVariantMap diskBar() const { return diskBar_; }
    int statusRevision() const { return statusRevision_; }
    SectionPages* pages() const { return pages_; }

    // {text, isNeutral} of the footer at the given moment (now when invalid).
    Q_INVOKABLE QVariantMap statusLine(const QDateTime& now = QDateTime()) const;
    // Where the module holds the view of that type name; empty when this build has none.
    Q_INVOKABLE QUrl viewUrl(const QString& typeName) const;
    // {reclaimable, locked} of a content section's sources in the current totals, or an empty map.
    Q_INVOKABLE QVariantMap sectionTotals(const QString& section) const;


Q_SIGNALS:
    void rowsChanged();
    void diskChanged();
    void statusChanged();

private:
    void refreshRows();
    void refreshDisk();

    QPointer<AppModel> model_;
    QVariantList rows_;
    QString freeValue_;
    QString freeUnit_;
    bool hasDiskBar_ = false;
    QVariantMap diskBar_;
    int statusRevision_ = 0;
    SectionPages* pages_ = nullptr;
};

} // namespace sorvaline
