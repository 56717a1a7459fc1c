#pragma once
// The disk summary's stacked bar as numbers: which parts it shows and how wide each one is.
#include "model/Bucket.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace sorvaline {

// A bucket of the disk, or the quarantine (no bucket).
struct BucketBarPart {
    std::optional<Bucket> bucket;

    static BucketBarPart quarantine() { return {}; }
    bool isQuarantine() const { return !bucket; }
    // The bucket's raw value, or "quarantine".
    QString key() const;
    static std::optional<BucketBarPart> fromKey(const QString& key);

    bool operator==(const BucketBarPart&) const = default;
};

struct BucketBarEntry {
    BucketBarPart part;
    std::int64_t bytes = 0;
    bool operator==(const BucketBarEntry&) const = default;
};

// Every bucket in bucket order (a missing one as 0), then the quarantine: always six entries.
std::vector<BucketBarEntry> bucketBarParts(const std::map<Bucket, std::int64_t>& buckets, std::int64_t quarantine);

struct BucketBarLayout {
    struct Segment {
        BucketBarPart part;
        double width = 0;
        double leading = 0;
        bool operator==(const Segment&) const = default;
    };
    std::vector<Segment> segments;
    double gap = 0;

    // The gap before the quarantine is wider, to set it apart from the buckets.
    static constexpr double quarantineGap = 6;

    static BucketBarLayout make(const std::vector<BucketBarEntry>& parts, double width, double gap);

    bool operator==(const BucketBarLayout&) const = default;
};

} // namespace sorvaline
