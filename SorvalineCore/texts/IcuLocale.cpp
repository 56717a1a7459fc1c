/*
 * Hands on Qt's locale name, except that C becomes en_US_POSIX.
 */
#include "texts/IcuLocale.h"

namespace sorvaline {

std::string icuLocaleName(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return "en_US_POSIX";
    return locale.name().toStdString();
}

} // namespace sorvaline
