/*
 * Parses dotted version text strictly, one bad part rejecting the whole, and orders versions
 * numerically, which the header's operators build on.
 */
#include "system/VersionNumber.h"

#include <QList>

#include <algorithm>

namespace sorvaline {

namespace {

std::optional<std::int64_t> decimal(QStringView part)
{
    // Splitting keeps empty parts, so "1..2" and "1." end here and are rejected.
    if (part.isEmpty())
        return std::nullopt;
    std::int64_t value = 0;
    for (const QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        // The builtins report overflow instead of wrapping, so a part above 9223372036854775807 is
        // refused.
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, c.unicode() - '0', &value))
            return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<VersionNumber> VersionNumber::parse(const QString& text)
{
    VersionNumber version;
    for (const QStringView part : QStringView(text).split(QLatin1Char('.'))) {
        const std::optional<std::int64_t> value = decimal(part);
        if (!value)
            return std::nullopt;
        version.components.push_back(*value);
    }
    return version;
}

int VersionNumber::compare(const VersionNumber& a, const VersionNumber& b)
{
    const std::size_t n = std::max(a.components.size(), b.components.size());
    // The first differing number decides: 1.10 against 1.9 compares 10 with 9 and gives 1, where
    // text order would say the opposite.
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t x = i < a.components.size() ? a.components[i] : 0;
        const std::int64_t y = i < b.components.size() ? b.components[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace sorvaline
