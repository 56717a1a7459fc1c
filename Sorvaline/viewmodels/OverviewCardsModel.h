#pragma once
// The cleanup cards as a list QML lays out. Rows are keyed by the card, so an update inserts, removes
// and moves rows and a card keeps its delegate, and with it its state, while its group has items.
#include <QAbstractListModel>
#include <QVariant>

#include <vector>

namespace sorvaline {

class OverviewCardsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { KeyRole = Qt::UserRole + 1, ContentRole, PhaseRole, ReminderRole, RaisedRole, LabelRole };

    struct Card {
        QString key;
        QVariantMap content;
        QVariantMap phase;
        QString reminder;
        bool raised = false;
        QString label;
        bool operator==(const Card&) const = default;
    };

    using QAbstractListModel::QAbstractListModel;

    int count() const { return static_cast<int>(cards_.size()); }
    const std::vector<Card>& cards() const { return cards_; }
    void setCards(std::vector<Card> cards);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    std::vector<Card> cards_;
};

} // namespace sorvaline
