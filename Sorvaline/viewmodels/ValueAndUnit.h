#pragma once
// A formatted byte count cut into its number and its unit, at the last whitespace.
#include <QString>

namespace sorvaline {

struct ValueAndUnit {
    QString value;
    QString unit;
    bool operator==(const ValueAndUnit&) const = default;
};

ValueAndUnit splitValueAndUnit(const QString& text);

} // namespace sorvaline
