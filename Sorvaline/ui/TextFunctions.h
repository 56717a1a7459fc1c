#pragma once
// The application's string table for QML ("Texts"): the English text is the key; numbers fill
// "%lld" and texts fill "%@", in order.
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace sorvaline {

class TextFunctions : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Texts)
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString text(const QString& key, const QVariantList& arguments = {}) const;
};

} // namespace sorvaline
