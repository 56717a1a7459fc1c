/*
 * Sorts a flat list of scan items into the ordered sections the page draws, keeping no state
 * between calls. Items go from build through ofItems, which sets local snapshots apart and groups
 * the rest by bucket, to bucketSection, which parts the user's own files from the others and
 * settles the section's figure. firstRowOf takes the same path without folders or accounting.
 * actionableItems works the other way, flattening finished sections into the rows that may be
 * selected.
 */
#include "viewmodels/SystemDataLayout.h"

#include "vocabulary/AppText.h"
#include "texts/Copy.h"
#include "viewmodels/CardSummary.h"
#include "vocabulary/ItemSelection.h"

#include <QSet>

#include <algorithm>
#include <map>

namespace sorvaline {

namespace {

// The buckets as the page lists them: what can be cleaned first, what the Mac needs after.
constexpr std::array<Bucket, 5> pageBucketOrder = {Bucket::safe, Bucket::comesBack, Bucket::yourCall, Bucket::needs,
                                                   Bucket::notShown};

} // namespace

QString SystemDataSection::title(const Kind& kind)
{
    if (const auto* bucket = std::get_if<Bucket>(&kind))
        return Copy::bucketTitle(*bucket);
    if (std::holds_alternative<Snapshots>(kind))
        return AppText::text(QStringLiteral("Local snapshots"));
    return AppText::text(QStringLiteral("In Quarantine"));
}

QString SystemDataSection::summary(const Kind& kind)
{
    if (const auto* bucket = std::get_if<Bucket>(&kind))
        return Copy::bucketDetail(*bucket);
    if (std::holds_alternative<Snapshots>(kind))
        return AppText::text(QStringLiteral("Removing a snapshot asks for your administrator password each time."));
    return AppText::text(QStringLiteral("Items you removed that you can still restore."));
}

SystemDataLayout SystemDataLayout::build(const std::optional<ScanReport>& report,
                                         const std::vector<std::filesystem::path>& yourFilesRoots,
                                         const std::optional<AccountingResult>& accounting)
{
    return ofItems(report ? report->items() : std::vector<ScanItem>{}, yourFilesRoots, accounting);
}

std::optional<QString> SystemDataLayout::firstRowOf(const std::vector<ScanItem>& items)
{
    // A smaller item in an earlier bucket wins over a larger one further down: 5 MB in safe comes
    // before 9 GB in yourCall. Looping over a member of the returned temporary is valid because
    // binding to it keeps the whole layout alive until the loop ends.
    for (const SystemDataSection& section : ofItems(items, {}, std::nullopt).sections) {
        if (!section.items.empty())
            return section.items.front().id;
        if (!section.inYourFiles.empty())
            return section.inYourFiles.front().id;
    }
    return std::nullopt;
}

SystemDataLayout SystemDataLayout::ofItems(const std::vector<ScanItem>& all,
                                           const std::vector<std::filesystem::path>& yourFilesRoots,
                                           const std::optional<AccountingResult>& accounting)
{
    std::vector<ScanItem> snapshots;
    std::map<Bucket, std::vector<ScanItem>> groups;
    for (const ScanItem& item : all) {
        // Snapshots are taken out before the bucket is looked at, so one that has a bucket is
        // still not listed twice. An item without a bucket falls to needs, which actionableItems
        // skips.
        if (item.isLocalSnapshot())
            snapshots.push_back(item);
        else
            groups[item.bucket().value_or(Bucket::needs)].push_back(item);
    }

    SystemDataLayout layout;
    // Follows the page's order, not the map's, and asks for buckets without items too, since
    // measured bytes or reasons alone can earn a section.
    for (const Bucket bucket : pageBucketOrder) {
        const auto group = groups.find(bucket);
        auto section = bucketSection(bucket, group == groups.end() ? std::vector<ScanItem>{} : group->second,
                                     yourFilesRoots, accounting);
        if (section)
            layout.sections.push_back(std::move(*section));
    }
    if (!snapshots.empty())
        layout.sections.push_back({SystemDataSection::Snapshots{}, sortedBySize(std::move(snapshots)), {}, std::nullopt, {}});
    // Comes last and carries a figure but no rows; a quarantine of zero bytes gets no section.
    if (accounting && accounting->quarantine > 0)
        layout.sections.push_back({SystemDataSection::Quarantine{}, {}, {}, accounting->quarantine, {}});
    return layout;
}

std::optional<SystemDataSection> SystemDataLayout::bucketSection(Bucket bucket, const std::vector<ScanItem>& items,
                                                                 const std::vector<std::filesystem::path>& yourFilesRoots,
                                                                 const std::optional<AccountingResult>& accounting)
{
    // Whatever the bucket, what lies in the user's folders is theirs: listed apart, not in the figure.
    std::vector<ScanItem> inYourFiles;
    for (const ScanItem& item : items) {
        if (isUnderYourFiles(item, yourFilesRoots))
            inYourFiles.push_back(item);
    }
    // The rest is chosen by id instead of testing the path again, so the two lists can't share an
    // id.
    QSet<QString> yourFileIDs;
    for (const ScanItem& item : inYourFiles)
        yourFileIDs.insert(item.id);
    std::vector<ScanItem> rest;
    for (const ScanItem& item : items) {
        if (!yourFileIDs.contains(item.id))
            rest.push_back(item);
    }

    std::int64_t bytes = 0;
    const auto measured = accounting ? accounting->buckets.find(bucket) : std::map<Bucket, std::int64_t>::const_iterator{};
    // A measured figure wins over the rows, even when it is zero: with 10 GB measured and rows
    // counting 4 GB, the section says 10 GB; without a measurement, 4 GB. The accounting is tested
    // first because the placeholder iterator above must not be compared with the map's end.
    if (accounting && measured != accounting->buckets.end())
        bytes = measured->second;
    else
        bytes = countedBytes(rest);
    std::vector<NotShownReason> reasons;
    std::int64_t reserved = 0;
    if (accounting && bucket == Bucket::notShown) {
        reasons = accounting->notShownReasons;
        reserved = accounting->reserved;
    }

    // Tests the items as they came in, not the rest, so a bucket whose items all lie in the user's
    // folders keeps its section, with a figure of 0 if nothing was measured.
    if (items.empty() && bytes <= 0 && reasons.empty())
        return std::nullopt;
    return SystemDataSection{bucket, sortedBySize(std::move(rest)), sortedBySize(std::move(inYourFiles)), bytes,
                             std::move(reasons), reserved};
}

std::vector<ScanItem> SystemDataLayout::sortedBySize(std::vector<ScanItem> items)
{
    std::stable_sort(items.begin(), items.end(), [](const ScanItem& a, const ScanItem& b) { return a.size > b.size; });
    return items;
}

std::vector<ScanItem> SystemDataLayout::actionableItems(const std::vector<SystemDataSection>& sections)
{
    std::vector<ScanItem> result;
    for (const SystemDataSection& section : sections) {
        const auto* bucket = std::get_if<Bucket>(&section.kind);
        // Among buckets, needs and notShown are left out; among the other kinds only the snapshots
        // pass, which drops the quarantine.
        const bool cleanable = bucket ? (*bucket == Bucket::safe || *bucket == Bucket::comesBack || *bucket == Bucket::yourCall)
                                      : std::holds_alternative<SystemDataSection::Snapshots>(section.kind);
        if (!cleanable)
            continue;
        // Rows from the user's folders may be selected as well, though they don't count in the
        // section's figure.
        for (const auto* rows : {&section.items, &section.inYourFiles})
            for (const ScanItem& item : *rows) {
                if (isActionable(item))
                    result.push_back(item);
            }
    }
    return result;
}

} // namespace sorvaline
