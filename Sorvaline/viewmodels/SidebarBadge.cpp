/*
 * Works out what a sidebar row shows and says, and the footer's status line. A badge holds one of
 * three alternatives: a split of item bytes, an accounting result or a plain byte count.
 * forSection picks the alternative from the section, and figure and cleanableBytes then read it
 * without knowing the section. The spoken label is built from those two, and the status line words
 * the scan's age through shortRelativeTime. Nothing is cached, so callers pass in the current
 * report, accounting and time.
 */
#include "viewmodels/SidebarBadge.h"

#include "vocabulary/AppText.h"
#include "vocabulary/DisplayTexts.h"
#include "texts/IcuLocale.h"
#include "viewmodels/CardGroup.h"
#include "viewmodels/CardSummary.h"

#include <QLocale>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>

namespace sorvaline {

// Visits whichever alternative is held. The last branch serves Bytes, and a new alternative would
// land there too, compiling only if it had a bytes member.
std::int64_t SidebarBadge::figure() const
{
    return std::visit(
        [](const auto& v) -> std::int64_t {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, Items>)
                return v.split.total();
            else if constexpr (std::is_same_v<V, Accounting>)
                return v.result.systemData;
            else
                return v.bytes;
        },
        value);
}

// Adds only the safe and comesBack shares: 300 safe and 200 comesBack bytes give 500, whatever the
// other shares hold. A share missing from the map counts as zero. An empty optional means the
// question does not apply, which differs from a result of 0.
std::optional<std::int64_t> SidebarBadge::cleanableBytes() const
{
    if (const auto* items = std::get_if<Items>(&value)) {
        const auto part = [&](SplitPart p) {
            const auto it = items->split.bytes.find(p);
            return it == items->split.bytes.end() ? std::int64_t{0} : it->second;
        };
        return part(SplitPart::safe) + part(SplitPart::comesBack);
    }
    if (const auto* accounting = std::get_if<Accounting>(&value)) {
        const auto bucket = [&](Bucket b) {
            const auto it = accounting->result.buckets.find(b);
            return it == accounting->result.buckets.end() ? std::int64_t{0} : it->second;
        };
        return bucket(Bucket::safe) + bucket(Bucket::comesBack);
    }
    return std::nullopt;
}

// An empty result means the row has no badge. Each section reads only its own input, so a missing
// report does not hide the systemData or quarantine figure. Zero is treated as nothing to show.
std::optional<SidebarBadge> SidebarBadge::forSection(SidebarSection section, const std::optional<ScanReport>& report,
                                                     const std::optional<AccountingResult>& result,
                                                     std::int64_t quarantineBytes, bool developerMode)
{
    switch (section) {
    case SidebarSection::overview:
    case SidebarSection::settings:
        return std::nullopt;
    case SidebarSection::systemData:
        if (result && result->systemData > 0)
            return SidebarBadge{Accounting{*result}};
        return std::nullopt;
    case SidebarSection::aiApps:
    case SidebarSection::developerAgents:
        return report ? itemsBadge(*report, section, developerMode) : std::nullopt;
    case SidebarSection::quarantine:
        if (quarantineBytes >= 1)
            return SidebarBadge{Bytes{quarantineBytes}};
        return std::nullopt;
    }
    return std::nullopt;
}

// Builds the split in steps: pick the section's card group, summarize each source's matching
// items, then merge the splits. Sections other than aiApps and developerAgents have no card group
// and get no badge.
std::optional<SidebarBadge> SidebarBadge::itemsBadge(const ScanReport& report, SidebarSection section, bool)
{
    CardGroup group;
    if (section == SidebarSection::aiApps)
        group = CardGroup::appsAndAI;
    else if (section == SidebarSection::developerAgents)
        group = CardGroup::developerTools;
    else
        return std::nullopt;
    std::vector<BucketSplit> splits;
    // One tool card per source of the section's list that has items of the section's card group.
    for (SourceID source : sources(section)) {
        const auto found = report.results.find(source);
        if (found == report.results.end())
            continue;
        std::vector<ScanItem> items;
        // One source can hold items of several card groups, so the filter works per item and not
        // per source.
        for (const ScanItem& item : found->second.items)
            if (cardGroupForItem(item) == group)
                items.push_back(item);
        if (items.empty())
            continue;
        // The split comes from the summary's counted items, not from the filtered list, so the
        // badge follows the card's own choice of what counts.
        const CardSummary summary = CardSummary::build(group, items, {});
        splits.push_back(BucketSplit::fromItems(summary.counted));
    }
    BucketSplit merged = BucketSplit::merged(splits);
    // Items may exist and still add up to no bytes; the row then stays without a badge.
    if (merged.total() <= 0)
        return std::nullopt;
    return SidebarBadge{Items{std::move(merged)}};
}

// These names are keys of the symbol table, so a new one needs an entry there for symbolResource
// to find its file.
QString sidebarRowSymbol(SidebarSection section)
{
    switch (section) {
    case SidebarSection::overview:
        return QStringLiteral("square.grid.2x2");
    case SidebarSection::systemData:
        return QStringLiteral("internaldrive");
    case SidebarSection::aiApps:
        return QStringLiteral("sparkles");
    case SidebarSection::developerAgents:
        return QStringLiteral("terminal");
    case SidebarSection::quarantine:
        return QStringLiteral("clock.arrow.circlepath");
    case SidebarSection::settings:
        return QStringLiteral("gearshape");
    }
    return {};
}

// Joins up to three parts with commas: title, figure, cleanable amount. The last is dropped both
// when the badge has no such amount and when it is zero.
QString sidebarRowAccessibilityText(SidebarSection section, const std::optional<SidebarBadge>& badge)
{
    QString text = title(section);
    if (!badge)
        return text;
    text += QStringLiteral(", ") + formatByteCount(badge->figure());
    if (const auto cleanable = badge->cleanableBytes(); cleanable && *cleanable > 0)
        text += QStringLiteral(", ") +
                AppText::text(QStringLiteral("%@ can be cleaned"), {formatByteCount(*cleanable)});
    return text;
}

// The sign carries the direction: a past date gives negative seconds, which the formatter words as
// past. Integer division drops the remainder toward zero, so 359 seconds ago becomes -359 / 60 =
// -5 minutes. The largest unit that fits wins, with months of 30 days and years of 365, so 364
// days ago reads as 12 months.
QString shortRelativeTime(const QDateTime& date, const QDateTime& now)
{
    const qint64 seconds = now.secsTo(date);
    const qint64 magnitude = std::llabs(seconds);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    double amount = double(seconds);
    constexpr qint64 minute = 60, hour = 3600, day = 86400, week = 7 * day, month = 30 * day, year = 365 * day;
    if (magnitude >= year)
        unit = UDAT_REL_UNIT_YEAR, amount = double(seconds / year);
    else if (magnitude >= month)
        unit = UDAT_REL_UNIT_MONTH, amount = double(seconds / month);
    else if (magnitude >= week)
        unit = UDAT_REL_UNIT_WEEK, amount = double(seconds / week);
    else if (magnitude >= day)
        unit = UDAT_REL_UNIT_DAY, amount = double(seconds / day);
    else if (magnitude >= hour)
        unit = UDAT_REL_UNIT_HOUR, amount = double(seconds / hour);
    else if (magnitude >= minute)
        unit = UDAT_REL_UNIT_MINUTE, amount = double(seconds / minute);
    else
        amount = 0; // under a minute reads as the present moment
    // ICU reports failure through this status and throws nothing. It is checked after construction
    // and again after formatting, and either failure gives an empty string.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(icuLocaleName(QLocale()).c_str());
    icu::RelativeDateTimeFormatter formatter(locale, nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString out;
    if (U_SUCCESS(status))
        formatter.format(amount, unit, out, status);
    if (U_FAILURE(status))
        return {};
    // The length is passed because ICU's buffer need not be null-terminated. QString copies the
    // characters, so the result outlives the local buffer.
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

// The order of the tests sets the priority: a running scan hides the previous report's state, and
// an interrupted report never shows its age.
SidebarStatus sidebarStatusLine(const std::optional<ScanReport>& report, bool isScanning, const QDateTime& now)
{
    if (isScanning)
        return {AppText::text(QStringLiteral("Scanning\u2026")), true};
    if (!report)
        return {AppText::text(QStringLiteral("Not scanned yet")), true};
    if (report->wasInterrupted)
        return {AppText::text(QStringLiteral("Last scan stopped")), true};
    // A source that could not read everything is no all-clear: the grey dot, as for a stopped scan.
    return {AppText::text(QStringLiteral("Scanned %@"), {shortRelativeTime(report->finishedAt, now)}),
            report->isIncomplete()};
}

} // namespace sorvaline
