/*
 * Holds the release notes shown after an update and picks the newest entry the user has not seen
 * yet. Versions are compared as parsed numbers, not as text, so 1.10.0 ranks above 1.9.0.
 */
#include "services/WhatsNew.h"

#include <QStringList>

namespace sorvaline {

namespace {

// "rodaruzs" is no symbol of the set; a globe stands for "in your language".
const QString globeSymbol = QStringLiteral("globe");

// The title is passed twice, filling the item's last field as well.
WhatsNewItem item(const QString& symbol, const QString& title, const QString& body)
{
    return {symbol, title, body, title};
}

} // namespace

const std::vector<WhatsNewEntry>& WhatsNewEntry::all()
{
    static const std::vector<WhatsNewEntry> entries = {
        {QStringLiteral("1.2.0"),
         {
             item(QStringLiteral("list.bullet"), QStringLiteral("A calmer first launch"),
                  QStringLiteral("Each permission gets its own short screen, so you know which macOS windows to "
                                 "expect.")),
             item(QStringLiteral("envelope"), QStringLiteral("Write to us from the app"),
                  QStringLiteral("Help \u203A Report a Problem and Suggest a Feature open your email app with "
                                 "your Mac\u2019s details filled in.")),
             item(globeSymbol, QStringLiteral("This page, in your language"),
                  QStringLiteral("After each update the changes show here once. Help \u203A What\u2019s New "
                                 "brings them back.")),
         }},
    };
    return entries;
}

std::optional<WhatsNewEntry> WhatsNewEntry::newest(const std::optional<VersionNumber>& lastSeen,
                                                   const QString& runningVersion,
                                                   const std::vector<WhatsNewEntry>& entries)
{
    // Without a readable running version there is no upper limit to compare with, so nothing is
    // shown.
    const std::optional<VersionNumber> running = VersionNumber::parse(runningVersion);
    if (!running)
        return std::nullopt;
    const WhatsNewEntry* best = nullptr;
    std::optional<VersionNumber> bestVersion;
    for (const WhatsNewEntry& entry : entries) {
        const std::optional<VersionNumber> version = VersionNumber::parse(entry.version);
        // An entry must be above lastSeen and not above the running version. With 1.1.0 seen and
        // 1.2.0 running, 1.2.0 qualifies; once 1.2.0 is seen, it no longer does. No lastSeen means
        // no lower limit.
        if (!version || *version > *running || (lastSeen && !(*version > *lastSeen)))
            continue;
        // The entries need not be sorted; of two with equal versions, the first is kept.
        if (!best || *version > *bestVersion) {
            best = &entry;
            bestVersion = version;
        }
    }
    return best ? std::optional<WhatsNewEntry>(*best) : std::nullopt;
}

QString WhatsNewEntry::displayVersion(const QString& version)
{
    const QStringList pieces = version.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    // Only a zero third part is dropped: "1.2.0" shows as "1.2", while "1.2.3" and "2.0" stay as
    // they are.
    if (pieces.size() == 3 && pieces.at(2) == QLatin1String("0"))
        return pieces.at(0) + QLatin1Char('.') + pieces.at(1);
    return version;
}

} // namespace sorvaline
