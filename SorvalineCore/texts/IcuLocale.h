#pragma once
// The ICU locale name for a Qt locale. The C locale, which Qt names "C", reads as US English: ICU would
// take "C" for an unknown language with no plural rules and print "1 minutes ago".
#include <QLocale>

#include <string>

namespace sorvaline {

std::string icuLocaleName(const QLocale& locale);

} // namespace sorvaline
