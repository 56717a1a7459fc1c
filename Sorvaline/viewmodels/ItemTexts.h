#pragma once
// What an item row, an irreversible row and the confirmation sheet show of scan items, for QML
// ("ItemTexts"). Items arrive as the values the page models and item lists hand out.
#include <QObject>
#include <QVariant>

namespace sorvaline {

class ItemTexts : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Everything a row draws of one item, or an empty map for anything that is not an item.
    Q_INVOKABLE QVariantMap describe(const QVariant& item) const;
    // The pending confirmation of an action view model: {title, items, irreversible, backupReminder,
    // simulatorNote}; an empty map when none is pending.
    Q_INVOKABLE QVariantMap confirmRequest(QObject* actions) const;
};

} // namespace sorvaline
