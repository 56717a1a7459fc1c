/*
 * Gives QML the app's byte formatting; format takes a double and rounds it to the nearest whole
 * byte, halves away from zero.
 */
#include "viewmodels/ByteTextFunctions.h"

#include "viewmodels/ValueAndUnit.h"
#include "texts/Copy.h"

#include <cmath>

namespace sorvaline {

QString ByteTextFunctions::format(double bytes) const
{
    return Copy::formatBytes(qint64(std::llround(bytes)));
}

QVariantMap ByteTextFunctions::split(const QString& text) const
{
    const ValueAndUnit parts = splitValueAndUnit(text);
    return {{QStringLiteral("value"), parts.value}, {QStringLiteral("unit"), parts.unit}};
}

} // namespace sorvaline
