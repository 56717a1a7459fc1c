#pragma once
// When each alert was last posted, by alert key, so a daily check does not repeat itself. A date
// after now (the clock was set back) counts as now, so such an entry ages out instead of holding
// its alert back for good.
#include "monitor/Alert.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <concepts>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace sorvaline {

struct AlertLedger {
    std::map<QString, QDateTime> posted;

    static QString key(const AlertKind& kind);

    // The keys posted less than `days` days before now.
    std::set<QString> recentKeys(const QDateTime& now, qint64 days) const;

    // The alerts still to post, in order: no key twice, no recent key.
    template <typename A>
    std::vector<A> unposted(const std::vector<A>& alerts, const QDateTime& now, qint64 days) const
    {
        std::set<QString> seen = recentKeys(now, days);
        std::vector<A> fresh;
        for (const A& alert : alerts)
            if (seen.insert(key(alertOf(alert).kind)).second)
                fresh.push_back(alert);
        return fresh;
    }

    // Entries younger than 7 days stay; every given alert's key becomes now.
    template <typename A>
    AlertLedger markPosted(const std::vector<A>& alerts, const QDateTime& now) const
    {
        AlertLedger updated = pruned(now);
        for (const A& alert : alerts)
            updated.posted[key(alertOf(alert).kind)] = now;
        return updated;
    }

    AlertLedger pruned(const QDateTime& now) const;

    // {"posted":{key: date}} with whole-second UTC dates; "posted" is required, other keys are ignored.
    QJsonObject toJson() const;
    static std::optional<AlertLedger> fromJson(const QJsonObject& object);

    bool operator==(const AlertLedger&) const = default;

    static const Alert& alertOf(const Alert& alert) { return alert; }
    template <typename A>
        requires requires(const A& a) {
            { a.alert } -> std::convertible_to<const Alert&>;
        }
    static const Alert& alertOf(const A& routed)
    {
        return routed.alert;
    }
};

} // namespace sorvaline
