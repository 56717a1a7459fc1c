/*
 * Checks how byte counts become the segments of a bar. bucketBarParts gives a fixed list of
 * entries, zeros included, and BucketBarLayout::make turns entries into segments, each with a
 * width and a leading gap. The tests cover dropped entries, sharing by size, and gaps that shrink
 * on a narrow bar.
 */
#include "BucketBarLayout.h"

#include <gtest/gtest.h>

namespace sorvaline {
namespace {

BucketBarEntry bucket(Bucket b, std::int64_t bytes)
{
    return {BucketBarPart{b}, bytes};
}

BucketBarEntry quarantine(std::int64_t bytes)
{
    return {BucketBarPart::quarantine(), bytes};
}

// Leading gaps count as well as widths, so for a filled bar the sum equals the bar's width.
double covered(const BucketBarLayout& layout)
{
    double sum = 0;
    for (const auto& segment : layout.segments)
        sum += segment.width + segment.leading;
    return sum;
}

TEST(BucketBarParts, AlwaysSixEntriesInBucketOrderThenQuarantine)
{
    const auto parts = bucketBarParts({{Bucket::yourCall, 7}}, 3);
    ASSERT_EQ(parts.size(), 6u);
    EXPECT_EQ(parts[0], bucket(Bucket::needs, 0));
    EXPECT_EQ(parts[3], bucket(Bucket::yourCall, 7));
    EXPECT_EQ(parts[4], bucket(Bucket::notShown, 0));
    EXPECT_EQ(parts[5], quarantine(3));
}

TEST(BucketBarLayout, NothingToDraw)
{
    const auto zeros = bucketBarParts({}, 0);
    EXPECT_TRUE(BucketBarLayout::make(zeros, 100, 2).segments.empty());
    const std::vector<BucketBarEntry> some{bucket(Bucket::safe, 10)};
    EXPECT_TRUE(BucketBarLayout::make(some, 0, 2).segments.empty());
    EXPECT_TRUE(BucketBarLayout::make(some, -5, 2).segments.empty());
    // A negative size alone draws nothing, just like zero.
    EXPECT_TRUE(BucketBarLayout::make({bucket(Bucket::safe, -10)}, 100, 2).segments.empty());
}

TEST(BucketBarLayout, ASinglePartFillsTheBar)
{
    const auto layout = BucketBarLayout::make(bucketBarParts({}, 50), 120, 2);
    ASSERT_EQ(layout.segments.size(), 1u);
    // The wider gap before quarantine applies only after another segment; alone it starts at 0.
    EXPECT_EQ(layout.segments[0], (BucketBarLayout::Segment{BucketBarPart::quarantine(), 120, 0}));
}

TEST(BucketBarLayout, PartsShareTheWidthLeftByTheGaps)
{
    // The entry of -3 bytes gets neither a segment nor a gap, and does not lower the sum the
    // others share.
    const std::vector<BucketBarEntry> parts{bucket(Bucket::safe, 10), bucket(Bucket::comesBack, -3),
                                            bucket(Bucket::yourCall, 30), quarantine(6)};
    const auto layout = BucketBarLayout::make(parts, 100, 2);
    ASSERT_EQ(layout.segments.size(), 3u);
    EXPECT_DOUBLE_EQ(layout.segments[0].leading, 0);
    EXPECT_DOUBLE_EQ(layout.segments[1].leading, 2);
    EXPECT_DOUBLE_EQ(layout.segments[2].leading, 6);
    // Gaps take 0 + 2 + 6 = 8 of 100, leaving 92 for 10 + 30 + 6 = 46 bytes: widths 20, 60 and 12.
    EXPECT_DOUBLE_EQ(layout.segments[0].width, 92.0 * 10 / 46);
    EXPECT_DOUBLE_EQ(layout.segments[1].width, 92.0 * 30 / 46);
    EXPECT_DOUBLE_EQ(layout.segments[2].width, 92.0 * 6 / 46);
    EXPECT_DOUBLE_EQ(covered(layout), 100);
    EXPECT_EQ(layout.gap, 2);
}

TEST(BucketBarLayout, GapsNeverTakeMoreThanHalfTheBar)
{
    // Gaps of 2 + 2 + 2 + 6 = 12 on a bar of 10.
    const std::vector<BucketBarEntry> parts{bucket(Bucket::needs, 1), bucket(Bucket::safe, 1),
                                            bucket(Bucket::comesBack, 1), bucket(Bucket::yourCall, 1), quarantine(1)};
    const auto layout = BucketBarLayout::make(parts, 10, 2);
    ASSERT_EQ(layout.segments.size(), 5u);
    // Half of 10 is 5, so every gap shrinks by 5/12: 2 becomes about 0.83 and 6 becomes 2.5. The
    // other 5 is split among five equal parts, 1 each.
    EXPECT_DOUBLE_EQ(layout.segments[1].leading, 2 * 5.0 / 12);
    EXPECT_DOUBLE_EQ(layout.segments[4].leading, 6 * 5.0 / 12);
    for (const auto& segment : layout.segments)
        EXPECT_DOUBLE_EQ(segment.width, 1);
    EXPECT_DOUBLE_EQ(covered(layout), 10);
}

} // namespace
} // namespace sorvaline
