/*
 * Looks texts up in one shared set of tables, using the overriding locale if set, else the default
 * QLocale.
 */
#include "vocabulary/AppText.h"

namespace sorvaline::AppText {

const StringTables& appBundle()
{
    static const StringTables tables(QStringLiteral(":/sorvaline-app"));
    return tables;
}

QString localized(const LocalizationValue& value)
{
    const auto override = Copy::localeOverride();
    return Copy::localized(value, appBundle(), override ? *override : QLocale());
}

} // namespace sorvaline::AppText
