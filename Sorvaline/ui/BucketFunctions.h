#pragma once
// The bucket bar's and the bucket tag's numbers and words, for QML ("Buckets").
// A result is read as a map with "buckets" (bucket raw value to bytes) and "quarantine" (bytes).
#include <QColor>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace sorvaline {

class BucketFunctions : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Buckets)
    QML_SINGLETON

public:
    using QObject::QObject;

    // [{part, bytes}] for the five buckets and the quarantine, in that order.
    Q_INVOKABLE QVariantList barParts(const QVariant& result) const;
    // [{part, width, leading}] of the visible parts.
    Q_INVOKABLE QVariantList barLayout(const QVariantList& parts, double width, double gap) const;
    Q_INVOKABLE QString partTitle(const QString& part) const;
    Q_INVOKABLE QString partDetail(const QString& part) const;

    Q_INVOKABLE QString splitPartTitle(const QString& part) const;
    Q_INVOKABLE QColor splitPartColour(const QString& part) const;
    // {dark, light}: the tag's text colour in each appearance.
    Q_INVOKABLE QVariantMap tagTextColours(const QString& part) const;
};

} // namespace sorvaline
