#pragma once
// Tab visits an item's children in the order they were made, whatever their place on screen. Views
// that place their children by hand ("TabOrder") put that order in line with what they lay out.
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace sorvaline {

class TabOrder : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TabOrder)
    QML_SINGLETON

public:
    using QObject::QObject;

    // Makes Tab visit `items`, children of one parent, in the order given; anything else among the
    // parent's children keeps its place around them. Items of another parent, or not items at all, are
    // passed over. Their drawing order changes alike, which matters only where they overlap.
    Q_INVOKABLE void arrange(const QVariantList& items) const;
};

} // namespace sorvaline
