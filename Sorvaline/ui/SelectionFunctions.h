#pragma once
// What the selection bar counts, for QML ("Selection"). Items come as a ScanItemList value; ids as a
// list of strings.
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace sorvaline {

class SelectionFunctions : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Selection)
    QML_SINGLETON

public:
    using QObject::QObject;

    // The listed items that the ids select and that can act, as a ScanItemList.
    Q_INVOKABLE QVariant selectedItems(const QVariant& items, const QVariant& ids) const;
    // {kind: "text" | "counted", text, bytes} for the selected items.
    Q_INVOKABLE QVariantMap headline(const QVariant& selected) const;
    Q_INVOKABLE bool hasRecommendable(const QVariant& items) const;
    Q_INVOKABLE QStringList selectRecommended(const QVariant& items, const QVariant& ids) const;
    Q_INVOKABLE double actionableBytes(const QVariant& items) const;
    Q_INVOKABLE int count(const QVariant& items) const;
};

} // namespace sorvaline
