/*
 * Builds the cleanup cards from a scan report. overviewCards sorts the report's items by card
 * group, pairs each summary with the items of its group and hands both to fromSummary. There the
 * tone has to be set before the status line, which reads it. Size, tone and split come from the
 * summary, the snapshot count in the note from the items, and the trash control from both.
 */
#include "viewmodels/CleanCardContent.h"

#include "vocabulary/AppText.h"
#include "texts/Copy.h"

#include <map>

namespace sorvaline {

QString cardGroupTitle(CardGroup group)
{
    switch (group) {
    case CardGroup::appCaches: return AppText::text(QStringLiteral("App caches"));
    case CardGroup::browserCaches: return AppText::text(QStringLiteral("Browser caches"));
    case CardGroup::logs: return AppText::text(QStringLiteral("Logs"));
    case CardGroup::tempFiles: return AppText::text(QStringLiteral("Temporary files"));
    case CardGroup::appsAndAI: return AppText::text(QStringLiteral("Apps and AI"));
    case CardGroup::developerTools: return AppText::text(QStringLiteral("Developer tools"));
    case CardGroup::snapshots: return AppText::text(QStringLiteral("Local snapshots"));
    case CardGroup::macNeeds: return Copy::bucketTitle(Bucket::needs);
    }
    // Reached only by a value outside the enumerators. Leaving out a default lets the compiler
    // warn when a new group has no title.
    return {};
}

std::vector<CleanCardContent> CleanCardContent::overviewCards(const ScanReport& report,
                                                              const std::vector<std::filesystem::path>& yourFilesRoots,
                                                              const std::optional<AccountingResult>& accounting)
{
    std::map<CardGroup, std::vector<ScanItem>> grouped;
    for (const ScanItem& item : report.items())
        grouped[cardGroupForItem(item)].push_back(item);
    std::vector<CleanCardContent> cards;
    for (const CardSummary& summary : CardSummary::forReport(report, yourFilesRoots)) {
        // The cards keep the order of the summaries. A summary whose group has no items here gets
        // an empty list.
        const auto items = grouped.find(summary.group);
        cards.push_back(fromSummary(summary, items == grouped.end() ? std::vector<ScanItem>{} : items->second,
                                    accounting));
    }
    return cards;
}

// Compares the bytes of the two buckets and lets safe win a tie: 300 safe against 300 comesBack
// gives safe, against 301 gives comesBack. Items of other buckets count for neither, and with
// nothing to compare the tone is safe.
Bucket CleanCardContent::dominantTone(const CardSummary& summary)
{
    std::int64_t safe = 0;
    std::int64_t comesBack = 0;
    bool anySafe = false;
    for (const ScanItem& item : summary.cleanable) {
        const auto bucket = item.bucket();
        if (bucket == Bucket::safe) {
            anySafe = true;
            safe += item.size;
        } else if (bucket == Bucket::comesBack) {
            comesBack += item.size;
        }
    }
    if (anySafe)
        return comesBack > safe ? Bucket::comesBack : Bucket::safe;
    return comesBack >= 1 ? Bucket::comesBack : Bucket::safe;
}

namespace {

// The order of the checks matters: snapshots and macNeeds have fixed lines whatever their sizes,
// and the lock note becomes the status only when there are no cleanable bytes.
QString statusLine(const CardSummary& summary, Bucket tone)
{
    if (summary.group == CardGroup::snapshots)
        return Copy::purgeableNote();
    if (summary.group == CardGroup::macNeeds)
        return summary.partlyInYourFiles ? Copy::partInYourFolders() : Copy::bucketDetail(Bucket::needs);
    if (summary.cleanableBytes >= 1)
        return tone == Bucket::comesBack ? Copy::comesBackOverTime() : Copy::bucketTitle(Bucket::safe);
    if (summary.lockNote)
        return *summary.lockNote;
    return Copy::bucketTitle(Bucket::yourCall);
}

std::optional<QString> noteLine(const CardSummary& summary, const std::vector<ScanItem>& items,
                                const std::optional<AccountingResult>& accounting)
{
    switch (summary.group) {
    case CardGroup::macNeeds:
        return std::nullopt;
    case CardGroup::snapshots: {
        qint64 count = 0;
        for (const ScanItem& item : items)
            count += item.isLocalSnapshot() ? 1 : 0;
        // The line quotes the purgeable size, so it needs both the accounting and at least one
        // snapshot.
        if (!accounting || count < 1)
            return std::nullopt;
        return Copy::snapshotsPurgeableLine(count, accounting->purgeable);
    }
    default:
        // The opposite condition to statusLine's, so a lock note appears either as the status or
        // as the note, not as both.
        return summary.cleanableBytes >= 1 ? summary.lockNote : std::nullopt;
    }
}

} // namespace

CleanCardContent CleanCardContent::fromSummary(const CardSummary& summary, const std::vector<ScanItem>& items,
                                               const std::optional<AccountingResult>& accounting)
{
    const CardGroup group = summary.group;
    CleanCardContent card;
    card.key = CardKey::group(group);
    card.title = cardGroupTitle(group);
    card.bytes = summary.totalBytes;
    // A total of 0 on the snapshots card is shown as an unknown size, not as an empty one.
    card.sizeUnknown = group == CardGroup::snapshots && summary.totalBytes == 0;
    card.tone = dominantTone(summary);
    card.status = statusLine(summary, card.tone);
    card.note = noteLine(summary, items, accounting);
    const bool canClean = !cleanableItems(items, card.key).empty();
    // Snapshots skip the byte check because their size may be unknown: a card of 0 bytes with one
    // cleanable snapshot still shows the trash.
    if (group == CardGroup::snapshots)
        card.showsTrash = canClean;
    else if (group == CardGroup::macNeeds)
        card.showsTrash = false;
    else
        card.showsTrash = summary.cleanableBytes >= 1 && canClean;
    card.split = BucketSplit::fromItems(summary.counted);
    card.items = items;
    return card;
}

} // namespace sorvaline
