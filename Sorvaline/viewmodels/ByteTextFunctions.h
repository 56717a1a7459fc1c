#pragma once
// Byte counts as the screens show them, for QML ("ByteText").
#include <QObject>
#include <QVariant>

namespace sorvaline {

class ByteTextFunctions : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE QString format(double bytes) const;
    // {value, unit}: a formatted size cut at its last whitespace.
    Q_INVOKABLE QVariantMap split(const QString& text) const;
};

} // namespace sorvaline
