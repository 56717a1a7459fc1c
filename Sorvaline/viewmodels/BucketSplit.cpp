/*
 * Sorts item sizes into the parts of a split and supplies each part's title, colour and stored
 * name. fromItems first reduces alternative groups to one member, so that bytes of which one
 * choice counts are not added up twice, then asks splitPartForItem where each remaining item
 * belongs. merged adds finished splits together, and parts and total read the result.
 */
#include "viewmodels/BucketSplit.h"

#include "texts/CopyCommandLine.h"

#include "vocabulary/AppText.h"

#include <algorithm>
#include <unordered_map>

namespace sorvaline {

std::optional<SplitPart> splitPartForItem(const ScanItem& item)
{
    const std::optional<Bucket> bucket = item.bucket();
    // The lock decides before the bucket does: a locked item counts as in use even without a
    // bucket, unless its bucket is needs.
    if (item.safety == SafetyLevel::locked)
        return bucket == Bucket::needs ? SplitPart::needs : SplitPart::inUse;
    if (!bucket)
        return std::nullopt;
    switch (*bucket) {
    case Bucket::needs:
    case Bucket::notShown:
        return SplitPart::needs;
    case Bucket::safe:
        return SplitPart::safe;
    case Bucket::comesBack:
        return SplitPart::comesBack;
    case Bucket::yourCall:
        return SplitPart::yourCall;
    }
    return std::nullopt;
}

QString splitPartTitle(SplitPart part)
{
    switch (part) {
    case SplitPart::safe:
        return AppText::text(QStringLiteral("Safe"));
    case SplitPart::comesBack:
        return AppText::text(QStringLiteral("Comes back"));
    case SplitPart::yourCall:
        return AppText::text(QStringLiteral("Your call"));
    case SplitPart::inUse:
        return AppText::text(QStringLiteral("In use"));
    case SplitPart::needs:
        return AppText::text(QStringLiteral("Needs"));
    }
    return {};
}

// Untranslated names that splitPartFromRaw reads back. The two stay in step because the reverse
// lookup compares against this function, and an unknown or differently cased name gives no part.
QString rawValue(SplitPart part)
{
    switch (part) {
    case SplitPart::safe:
        return QStringLiteral("safe");
    case SplitPart::comesBack:
        return QStringLiteral("comesBack");
    case SplitPart::yourCall:
        return QStringLiteral("yourCall");
    case SplitPart::inUse:
        return QStringLiteral("inUse");
    case SplitPart::needs:
        return QStringLiteral("needs");
    }
    return {};
}

std::optional<SplitPart> splitPartFromRaw(const QString& raw)
{
    for (SplitPart part : allSplitParts) {
        if (rawValue(part) == raw)
            return part;
    }
    return std::nullopt;
}

std::uint32_t splitPartColour(SplitPart part)
{
    switch (part) {
    case SplitPart::safe:
        return 0x34C27A;
    case SplitPart::comesBack:
        return 0xE8B23A;
    case SplitPart::yourCall:
        return 0x4A90E2;
    case SplitPart::inUse:
    case SplitPart::needs:
        return 0x8E8E8E;
    }
    return 0x8E8E8E;
}

std::vector<ScanItem> largestPerAlternativeGroup(const std::vector<ScanItem>& items)
{
    // Points into the caller's vector, which stays unchanged for the whole call.
    std::unordered_map<QString, const ScanItem*> winners;
    for (const ScanItem& item : items) {
        if (!item.alternativeGroup)
            continue;
        auto [it, inserted] = winners.try_emplace(*item.alternativeGroup, &item);
        // Strictly larger, so the earlier item wins a tie: sizes 5, 9, 9 keep the second.
        if (!inserted && item.size > it->second->size)
            it->second = &item;
    }
    std::vector<ScanItem> kept;
    kept.reserve(items.size());
    // A second pass over the input keeps the original order, with ungrouped items left in place.
    // Winners are matched by id, so a grouped item that repeats the winner's id is kept as well.
    for (const ScanItem& item : items) {
        if (!item.alternativeGroup || winners.at(*item.alternativeGroup)->id == item.id)
            kept.push_back(item);
    }
    return kept;
}

namespace {

void appendOnce(std::vector<QString>& names, const QString& name)
{
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

} // namespace

BucketSplit BucketSplit::fromItems(const std::vector<ScanItem>& items)
{
    BucketSplit split;
    for (const ScanItem& item : largestPerAlternativeGroup(items)) {
        const bool locked = item.safety == SafetyLevel::locked;
        const std::optional<SplitPart> part = splitPartForItem(item);
        // Unlocked items without a bucket belong to no part. Their bytes are held apart, yet
        // total() still includes them.
        if (!locked && !item.bucket()) {
            split.unbucketed += item.size;
            continue;
        }
        if (!part)
            continue;
        split.bytes[*part] += item.size;
        // A locked item of zero bytes adds no name, so a source is not listed as in use when it
        // holds no space.
        if (locked && *part == SplitPart::inUse && item.size > 0)
            appendOnce(split.inUseNames, Copy::sourceTitle(item.source));
    }
    // Without the zero entries, two splits with the same visible parts also compare equal, since
    // == compares the maps entry by entry.
    std::erase_if(split.bytes, [](const auto& entry) { return entry.second == 0; });
    return split;
}

// Groups are not reduced again here: members of one alternative group that sit in different splits
// are both counted. Names keep the order in which they first appear.
BucketSplit BucketSplit::merged(const std::vector<BucketSplit>& splits)
{
    BucketSplit sum;
    for (const BucketSplit& split : splits) {
        for (const auto& [part, bytes] : split.bytes)
            sum.bytes[part] += bytes;
        for (const QString& name : split.inUseNames)
            appendOnce(sum.inUseNames, name);
        sum.unbucketed += split.unbucketed;
    }
    return sum;
}

std::vector<std::pair<SplitPart, std::int64_t>> BucketSplit::parts() const
{
    std::vector<std::pair<SplitPart, std::int64_t>> ordered;
    for (SplitPart part : allSplitParts) {
        const auto it = bytes.find(part);
        if (it != bytes.end() && it->second >= 1)
            ordered.emplace_back(part, it->second);
    }
    return ordered;
}

std::int64_t BucketSplit::total() const
{
    std::int64_t sum = unbucketed;
    for (const auto& entry : bytes)
        sum += entry.second;
    return sum;
}

} // namespace sorvaline
