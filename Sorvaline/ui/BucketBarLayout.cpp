/*
 * Turns byte counts into bar segments. bucketBarParts puts the counts in a fixed order, and make
 * drops the empty parts and shares out the width that remains after the gaps. Keys carry a part's
 * identity as text and back through fromKey.
 */
#include "BucketBarLayout.h"

namespace sorvaline {

QString BucketBarPart::key() const
{
    return bucket ? rawValue(*bucket) : QStringLiteral("quarantine");
}

std::optional<BucketBarPart> BucketBarPart::fromKey(const QString& key)
{
    if (key == QLatin1String("quarantine"))
        return quarantine();
    if (const std::optional<Bucket> bucket = bucketFromRaw(key))
        return BucketBarPart{*bucket};
    return std::nullopt;
}

std::vector<BucketBarEntry> bucketBarParts(const std::map<Bucket, std::int64_t>& buckets, std::int64_t quarantine)
{
    std::vector<BucketBarEntry> entries;
    for (Bucket bucket : allBuckets) {
        const auto it = buckets.find(bucket);
        entries.push_back({BucketBarPart{bucket}, it == buckets.end() ? 0 : it->second});
    }
    entries.push_back({BucketBarPart::quarantine(), quarantine});
    return entries;
}

BucketBarLayout BucketBarLayout::make(const std::vector<BucketBarEntry>& parts, double width, double gap)
{
    BucketBarLayout layout;
    layout.gap = gap;

    std::vector<BucketBarEntry> visible;
    std::int64_t total = 0;
    for (const BucketBarEntry& entry : parts) {
        // Empty parts go before gaps are worked out, so they leave no doubled gap behind.
        if (entry.bytes >= 1) {
            visible.push_back(entry);
            total += entry.bytes;
        }
    }
    if (visible.empty() || width <= 0 || total < 1)
        return layout;

    std::vector<double> gaps;
    double gapSum = 0;
    for (std::size_t i = 0; i < visible.size(); ++i) {
        // The first visible part has no gap, even when it is the quarantine.
        const double before = i == 0 ? 0 : (visible[i].part.isQuarantine() ? quarantineGap : gap);
        gaps.push_back(before);
        gapSum += before;
    }
    // Gaps never take more than half the bar.
    double scale = 1;
    // With width 10 and gaps of 2 and 6, the sum 8 exceeds 5: the scale 0.625 makes them 1.25 and
    // 3.75, leaving 5 for the segments.
    if (gapSum > width / 2) {
        scale = (width / 2) / gapSum;
        gapSum = width / 2;
    }
    for (std::size_t i = 0; i < visible.size(); ++i) {
        // With width 100, gaps 2 and 6, and 300, 100 and 100 bytes, 92 is shared out as 55.2, 18.4
        // and 18.4.
        layout.segments.push_back({visible[i].part, (width - gapSum) * double(visible[i].bytes) / double(total),
                                   scale * gaps[i]});
    }
    return layout;
}

} // namespace sorvaline
