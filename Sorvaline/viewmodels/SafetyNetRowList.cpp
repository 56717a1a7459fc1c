/*
 * Serves a vector of rows to QML by role and turns each new vector into row-level model signals.
 * merge drops the rows whose id is gone, checks whether the rest kept their relative order, and
 * then either resets the list or walks the new rows, updating and inserting in place. Date and
 * size texts are worked out from the stored row on each read, so a changed row needs no second
 * field kept in step.
 */
#include "viewmodels/SafetyNetRowList.h"

#include "vocabulary/DisplayTexts.h"

#include <QLocale>
#include <QSet>

namespace sorvaline {

int SafetyNetRowList::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant SafetyNetRowList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(rows_.size()))
        return {};
    const SafetyNetRowData& row = rows_[std::size_t(index.row())];
    switch (role) {
    case IdRole:
        return row.id;
    case TitleRole:
        return row.title;
    case DateRole:
        return row.date;
    case DateTextRole:
        return dateText(row.date);
    case BytesRole:
        return row.bytes;
    case SizeTextRole:
        return formatByteCount(row.bytes);
    case NoteRole:
        return row.note;
    case RevealPathRole:
        return row.revealPath;
    case RestorableRole:
        return row.restorable;
    default:
        return {};
    }
}

QHash<int, QByteArray> SafetyNetRowList::roleNames() const
{
    return {{IdRole, "rowId"},         {TitleRole, "title"},       {DateRole, "date"},
            {DateTextRole, "dateText"}, {BytesRole, "bytes"},       {SizeTextRole, "sizeText"},
            {NoteRole, "note"},         {RevealPathRole, "revealPath"}, {RestorableRole, "restorable"}};
}

QStringList SafetyNetRowList::ids() const
{
    QStringList result;
    for (const auto& row : rows_)
        result.append(row.id);
    return result;
}

void SafetyNetRowList::merge(std::vector<SafetyNetRowData> rows)
{
    if (rows == rows_)
        return;
    const int countBefore = int(rows_.size());
    QSet<QString> wanted;
    for (const auto& row : rows)
        wanted.insert(row.id);
    // Runs from the end, so an erase shifts only rows already looked at and i stays right.
    for (int i = int(rows_.size()) - 1; i >= 0; --i) {
        if (wanted.contains(rows_[std::size_t(i)].id))
            continue;
        beginRemoveRows({}, i, i);
        rows_.erase(rows_.begin() + i);
        endRemoveRows();
    }
    QSet<QString> kept;
    for (const auto& row : rows_)
        kept.insert(row.id);
    // The ids that stay, in their new order. With old A B C and new C A D, B is already gone,
    // rows_ is A C and keptOrder is C A, so the order differs and the list resets.
    std::vector<QString> keptOrder;
    for (const auto& row : rows) {
        if (kept.contains(row.id))
            keptOrder.push_back(row.id);
    }
    // The sizes differ when an id occurs more than once in either list; that also leads to the
    // reset.
    bool sameOrder = keptOrder.size() == rows_.size();
    for (std::size_t i = 0; sameOrder && i < keptOrder.size(); ++i)
        sameOrder = keptOrder[i] == rows_[i].id;
    if (!sameOrder) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    } else {
        // Before step i the first i rows already match the new list. With A C turning into A B C,
        // step 1 finds C where B belongs and inserts B, and step 2 then meets C in its place.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i < rows_.size() && rows_[i].id == rows[i].id) {
                if (!(rows_[i] == rows[i])) {
                    rows_[i] = rows[i];
                    // No roles are named, which tells views that every role may have changed, the
                    // derived texts included.
                    Q_EMIT dataChanged(index(int(i)), index(int(i)));
                }
                continue;
            }
            beginInsertRows({}, int(i), int(i));
            rows_.insert(rows_.begin() + std::ptrdiff_t(i), rows[i]);
            endInsertRows();
        }
    }
    // Compared over the whole merge: one row removed and one inserted leaves the count as it was,
    // and nothing is said.
    if (int(rows_.size()) != countBefore)
        Q_EMIT countChanged();
}

QString SafetyNetRowList::dateText(const QDateTime& date)
{
    const QLocale locale;
    const QDateTime local = date.toLocalTime();
    // Some locales' short time still carries seconds; the row shows hours and minutes.
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    timeFormat.remove(QStringLiteral(":ss"));
    return locale.toString(local.date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(", ")
        + locale.toString(local.time(), timeFormat);
}

} // namespace sorvaline
