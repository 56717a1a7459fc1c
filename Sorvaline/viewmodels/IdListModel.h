/*
 * Turns the current rows into the new list with the smallest kind of model signal for each
 * difference. A first pass removes rows whose key is gone; a second walks the new list and
 * updates, moves or inserts at each position. Row needs a key and an equality operator, and keys
 * must be unique within a list, since rows are matched by key alone.
 */
#pragma once
// A list model whose rows carry a stable key: replacing the rows moves, inserts, removes and updates
// rows by key, so the views keep their delegates (and what they hold) across a refresh.
#include <QAbstractListModel>
#include <QString>

#include <algorithm>
#include <vector>

namespace sorvaline {

template <typename Row>
class IdListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    const std::vector<Row>& rows() const { return rows_; }

    void replace(const std::vector<Row>& next)
    {
        // Runs backwards so that a removal does not shift the rows still to be checked.
        for (int i = int(rows_.size()) - 1; i >= 0; --i) {
            const bool stays = std::any_of(next.begin(), next.end(), [&](const Row& row) { return row.key == rows_[i].key; });
            if (!stays) {
                beginRemoveRows({}, i, i);
                rows_.erase(rows_.begin() + i);
                endRemoveRows();
            }
        }
        // Rows before i already equal the new list, so the search below starts at i.
        for (int i = 0; i < int(next.size()); ++i) {
            if (i < int(rows_.size()) && rows_[i].key == next[i].key) {
                if (!(rows_[i] == next[i])) {
                    rows_[i] = next[i];
                    Q_EMIT dataChanged(index(i), index(i));
                }
                continue;
            }
            const auto found = std::find_if(rows_.begin() + i, rows_.end(), [&](const Row& row) { return row.key == next[i].key; });
            if (found != rows_.end()) {
                const int from = int(found - rows_.begin());
                // The row at i did not match, so from is greater than i and the move is upwards,
                // as beginMoveRows requires for this target. From A B C to C A B, only C moves.
                beginMoveRows({}, from, from, {}, i);
                Row moved = std::move(*found);
                rows_.erase(found);
                rows_.insert(rows_.begin() + i, std::move(moved));
                endMoveRows();
                if (!(rows_[i] == next[i])) {
                    rows_[i] = next[i];
                    Q_EMIT dataChanged(index(i), index(i));
                }
            } else {
                beginInsertRows({}, i, i);
                rows_.insert(rows_.begin() + i, next[i]);
                endInsertRows();
            }
        }
    }

private:
    std::vector<Row> rows_;
};

} // namespace sorvaline
