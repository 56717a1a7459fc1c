#pragma once
// The card pieces' numbers for QML ("CardLook"): poses, columns, falling bits and the back's lines.
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace sorvaline {

class CardLook : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CardLook)
    QML_SINGLETON

public:
    using QObject::QObject;

    // {tiltDegrees, scale, shadowRadius, lidDegrees, flipDegrees, showsBack, pulses, showsParticles}
    Q_INVOKABLE QVariantMap pose(const QString& phaseKind, bool reduceMotion) const;
    Q_INVOKABLE int columnCount(double width, double spacing) const;
    // [{index, x, y, spin, opacity}] at a moment in seconds.
    Q_INVOKABLE QVariantList particles(double seconds, bool reduceMotion) const;
    // Seconds since the start of 2001, the moment the bits' cycle counts from.
    Q_INVOKABLE double clockSeconds() const;
    // [first, second]: what a confirmed plan does with the files; the plan may say "onlySnapshots".
    Q_INVOKABLE QStringList backLines(const QVariant& plan) const;
    // "+" and the bytes, as the freed label shows them.
    Q_INVOKABLE QString freedText(double bytes) const;
};

} // namespace sorvaline
