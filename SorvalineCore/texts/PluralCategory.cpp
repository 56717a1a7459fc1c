#include "texts/PluralCategory.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <mutex>

namespace sorvaline {

QString pluralCategory(const QString& language, qint64 count)
{
    // Loading a language's rules reads ICU's data, so each is loaded once per process.
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<icu::PluralRules>> loaded;
    std::lock_guard lock(mutex);
    auto [slot, inserted] = loaded.try_emplace(language);
    if (inserted) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale(language.toUtf8().constData());
        slot->second.reset(icu::PluralRules::forLocale(locale, status));
        if (U_FAILURE(status))
            slot->second.reset();
    }
    if (!slot->second)
        return QStringLiteral("other");
    // Whole counts only: a double holds every count a text shows exactly.
    const icu::UnicodeString category = slot->second->select(double(count));
    return QString(reinterpret_cast<const QChar*>(category.getBuffer()), category.length());
}

} // namespace sorvaline
