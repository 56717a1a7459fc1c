#pragma once
// Localization through the application's own string table; the English text is the key.
#include "texts/Copy.h"
#include "texts/LocalizationValue.h"

#include <QString>

#include <vector>

namespace sorvaline::AppText {

// The application's string tables, compiled in under ":/sorvaline-app" when it has any.
const StringTables& appBundle();

QString localized(const LocalizationValue& value);

inline QString text(const QString& key) { return localized(LocalizationValue(key)); }

inline QString text(const QString& key, std::vector<LocalizationValue::Argument> arguments)
{
    return localized(LocalizationValue(key, std::move(arguments)));
}

} // namespace sorvaline::AppText
