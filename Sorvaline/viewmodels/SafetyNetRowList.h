#pragma once
// One list of the safety-net page (quarantine entries or archives) as QML reads it. A new list is
// merged in by id, so rows that stay keep their delegates and only real changes animate.
#include <QAbstractListModel>
#include <QDateTime>
#include <QString>

#include <vector>

namespace sorvaline {

struct SafetyNetRowData {
    QString id;
    QString title;
    QDateTime date;
    qint64 bytes = 0;
    QString note;       // empty: no note
    QString revealPath; // an archive's folder; empty for quarantine entries
    bool restorable = true; // false for a quarantine entry whose emptying began

    bool operator==(const SafetyNetRowData&) const = default;
};

class SafetyNetRowList : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, DateRole, DateTextRole, BytesRole, SizeTextRole, NoteRole, RevealPathRole, RestorableRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<SafetyNetRowData>& rows() const { return rows_; }
    Q_INVOKABLE QStringList ids() const;
    // Removes, inserts and updates by id; a change of order among the rows that stay resets the list.
    void merge(std::vector<SafetyNetRowData> rows);

    // The abbreviated date and short time of the current locale.
    static QString dateText(const QDateTime& date);

Q_SIGNALS:
    void countChanged();

private:
    std::vector<SafetyNetRowData> rows_;
};

} // namespace sorvaline
