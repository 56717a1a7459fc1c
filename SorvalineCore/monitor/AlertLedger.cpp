/*
 * Turns alerts into stable text keys and remembers when each key was last posted. unposted() takes
 * the keys from recentKeys() to drop repeats, and markPosted() starts from pruned() before
 * stamping the new ones. Age is judged through postedWithin(), and toJson() and fromJson() carry
 * the map to and from its stored form.
 */
#include "monitor/AlertLedger.h"

#include "actions/ManifestJson.h"
#include "monitor/AlertThresholds.h"

#include <variant>

namespace sorvaline {

namespace {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

// A date after now is taken as now.
QDateTime notAfter(const QDateTime& date, const QDateTime& now)
{
    return date > now ? now : date;
}

// Strictly younger than the limit: with 7 days, 604800 seconds, an entry aged 604799.9 still
// counts and one aged exactly 604800 does not.
bool postedWithin(const QDateTime& date, const QDateTime& now, qint64 seconds)
{
    const double age = double(notAfter(date, now).msecsTo(now)) / 1000.0;
    return age < double(seconds);
}

} // namespace

// Figures stay out of the key, so free space falling from 9 to 8 percent is the same alert, while
// two items that grew fast have separate keys.
QString AlertLedger::key(const AlertKind& kind)
{
    return std::visit(Overloaded{
                          [](const AlertKind::GrewFast& k) { return QStringLiteral("grewFast:") + k.itemID; },
                          [](const AlertKind::LowFreeSpace&) { return QStringLiteral("lowFreeSpace"); },
                          [](const AlertKind::UntouchedLarge& k) { return QStringLiteral("untouchedLarge:") + k.itemID; },
                          [](const AlertKind::BackupStale&) { return QStringLiteral("backupStale"); },
                          [](const AlertKind::CleanupMoved&) { return QStringLiteral("cleanupMoved"); },
                          [](const AlertKind::BackupMissing&) { return QStringLiteral("backupMissing"); },
                      },
                      kind.value);
}

std::set<QString> AlertLedger::recentKeys(const QDateTime& now, qint64 days) const
{
    std::set<QString> keys;
    for (const auto& [key, date] : posted)
        if (postedWithin(date, now, days * AlertThresholds::secondsPerDay))
            keys.insert(key);
    return keys;
}

AlertLedger AlertLedger::pruned(const QDateTime& now) const
{
    AlertLedger kept;
    // The clamped date is stored, not just compared; an entry dated ahead of now would otherwise
    // restart at age zero on every check until the clock caught up.
    for (const auto& [key, date] : posted)
        if (postedWithin(date, now, AlertThresholds::growthWindowDays * AlertThresholds::secondsPerDay))
            kept.posted.emplace(key, notAfter(date, now));
    return kept;
}

QJsonObject AlertLedger::toJson() const
{
    QJsonObject entries;
    for (const auto& [key, date] : posted)
        entries.insert(key, ManifestJson::dateString(date));
    return {{QStringLiteral("posted"), entries}};
}

std::optional<AlertLedger> AlertLedger::fromJson(const QJsonObject& object)
{
    const QJsonValue entries = object.value(QStringLiteral("posted"));
    if (!entries.isObject())
        return std::nullopt;
    AlertLedger ledger;
    const QJsonObject map = entries.toObject();
    for (auto it = map.begin(); it != map.end(); ++it) {
        // One unreadable date rejects the whole ledger instead of dropping that entry.
        const auto date = ManifestJson::date(it.value());
        if (!date)
            return std::nullopt;
        ledger.posted.emplace(it.key(), *date);
    }
    return ledger;
}

} // namespace sorvaline
