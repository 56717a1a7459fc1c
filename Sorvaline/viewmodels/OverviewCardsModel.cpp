/*
 * Brings the held rows in line with a new card list through single-row removals, insertions and
 * moves, so that views keep the delegates of surviving cards. Cards are matched by key alone, so
 * keys must be unique within a list.
 */
#include "viewmodels/OverviewCardsModel.h"

#include <algorithm>
#include <set>

namespace sorvaline {

void OverviewCardsModel::setCards(std::vector<Card> cards)
{
    const int before = count();
    std::set<QString> wanted;
    for (const Card& card : cards)
        wanted.insert(card.key);
    // Goes from the last row up, so a removal does not shift the rows still to be checked.
    for (int row = count() - 1; row >= 0; --row) {
        if (wanted.contains(cards_[std::size_t(row)].key))
            continue;
        beginRemoveRows({}, row, row);
        cards_.erase(cards_.begin() + row);
        endRemoveRows();
    }
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const int row = static_cast<int>(i);
        // Rows before this one are already final, so the search starts here. Going from A, B, C to
        // C, A, B moves C from 2 to 0; A and B then already stand at 1 and 2.
        const auto found = std::find_if(cards_.begin() + row, cards_.end(),
                                        [&](const Card& card) { return card.key == cards[i].key; });
        if (found == cards_.end()) {
            beginInsertRows({}, row, row);
            cards_.insert(cards_.begin() + row, cards[i]);
            endInsertRows();
            continue;
        }
        const int from = static_cast<int>(found - cards_.begin());
        if (from != row) {
            // A found row is never above its target, so the move is always upward and the
            // destination needs no adjustment for the removed row.
            beginMoveRows({}, from, from, {}, row);
            Card moved = std::move(*found);
            cards_.erase(found);
            cards_.insert(cards_.begin() + row, std::move(moved));
            endMoveRows();
        }
        // Unchanged cards send no signal.
        if (!(cards_[i] == cards[i])) {
            cards_[i] = cards[i];
            Q_EMIT dataChanged(index(row), index(row));
        }
    }
    if (count() != before)
        Q_EMIT countChanged();
}

int OverviewCardsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant OverviewCardsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Card& card = cards_[std::size_t(index.row())];
    switch (role) {
    case KeyRole: return card.key;
    case ContentRole: return card.content;
    case PhaseRole: return card.phase;
    case ReminderRole: return card.reminder;
    case RaisedRole: return card.raised;
    case LabelRole: return card.label;
    default: return {};
    }
}

QHash<int, QByteArray> OverviewCardsModel::roleNames() const
{
    return {{KeyRole, "cardKey"},        {ContentRole, "content"}, {PhaseRole, "phase"},
            {ReminderRole, "reminder"}, {RaisedRole, "raised"},   {LabelRole, "accessibleLabel"}};
}

} // namespace sorvaline
