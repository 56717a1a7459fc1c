#include "texts/Copy.h"

#include "texts/PlaceholderFormat.h"
#include "texts/PlatformLabels.h"
#include "texts/PluralCategory.h"

#include <cmath>
#include <utility>

namespace sorvaline::Copy {
namespace {

thread_local std::optional<QLocale> currentOverride;

// Decimal places per unit: bytes, KB, MB, GB and above.
int fractionDigits(int power) { return power <= 1 ? 0 : power == 2 ? 1 : 2; }

QString numberText(const QLocale& locale, double value, int digits)
{
    QString text = locale.toString(value, 'f', digits);
    if (digits > 0) {
        const QString zero = locale.zeroDigit();
        while (text.endsWith(zero))
            text.chop(zero.size());
        if (text.endsWith(locale.decimalPoint()))
            text.chop(locale.decimalPoint().size());
    }
    return text;
}

// The text of an entry for these arguments: its plain text, or the plural form that the first
// counted argument takes in the entry's language ("other" when that form is missing or nothing is
// counted).
QString entryText(const StringTables::Found& found, const std::vector<LocalizationValue::Argument>& arguments)
{
    const auto& forms = found.entry.forms;
    if (forms.isEmpty())
        return found.entry.text;
    for (const auto& argument : arguments) {
        std::optional<qint64> count;
        if (const auto* wide = std::get_if<qint64>(&argument))
            count = *wide;
        else if (const auto* narrow = std::get_if<qint32>(&argument))
            count = *narrow;
        if (count)
            return forms.value(pluralCategory(found.language, *count), forms.value(QStringLiteral("other")));
    }
    return forms.value(QStringLiteral("other"));
}

} // namespace

QString localized(const LocalizationValue& value, const StringTables& tables, const QLocale& locale)
{
    // A label naming a place of the Mac is looked up as this platform's own.
    const QString key = PlatformLabels::keyHere(value.key());
    const auto found = tables.entry(key, locale);
    const std::optional<QString> text = found ? std::optional(entryText(*found, value.arguments())) : std::nullopt;
    if (value.arguments().empty()) {
        // Without arguments nothing is formatted: the text is shown as it stands.
        if (text && !PlaceholderFormat::hasPlaceholder(*text))
            return *text;
        return key;
    }
    if (text && PlaceholderFormat::sameArguments(key, *text))
        return PlaceholderFormat::substitute(*text, value.arguments());
    return PlaceholderFormat::substitute(key, value.arguments());
}

QString localized(const LocalizationValue& value)
{
    return localized(value, coreBundle(), currentOverride ? *currentOverride : QLocale());
}

QString localizedLabel(const QString& text) { return localized(LocalizationValue(text)); }

// The macOS file style (NSByteCountFormatter, file count style): decimal units (1 KB = 1000
// bytes), whole bytes and kilobytes, one decimal for megabytes, two from gigabytes up, trailing
// zeros dropped, and zero as the same style reads it, "0 bytes". Qt's QLocale::formattedDataSize keeps trailing zeros, can
// print "1000 kB" and names zero in bytes, so only the number comes from the process locale.
QString formatBytes(qint64 bytes)
{
    static const char* const units[] = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB"};
    const QLocale locale;

    const double magnitude = std::fabs(double(bytes));
    int power = 0;
    while (power < 6 && magnitude >= std::pow(1000.0, power + 1))
        ++power;
    auto rounded = [&](int p) {
        const double scale = std::pow(10.0, fractionDigits(p));
        return std::round(magnitude / std::pow(1000.0, p) * scale) / scale;
    };
    if (power < 6 && rounded(power) >= 1000.0)
        ++power;

    const double sign = bytes < 0 ? -1.0 : 1.0;
    const QString number = numberText(locale, sign * rounded(power), fractionDigits(power));
    if (power == 0)
        return number + u' ' + (magnitude == 1.0 ? QStringLiteral("byte") : QStringLiteral("bytes"));
    return number + u' ' + QLatin1String(units[power]);
}

const StringTables& coreBundle()
{
    static const StringTables tables(QStringLiteral(":/sorvaline"));
    return tables;
}

std::optional<QLocale> localeOverride() { return currentOverride; }

LocaleOverride::LocaleOverride(std::optional<QLocale> locale) : previous_(std::exchange(currentOverride, std::move(locale)))
{
}

LocaleOverride::~LocaleOverride() { currentOverride = std::move(previous_); }

} // namespace sorvaline::Copy
