/*
 * Exercises the text readers and helpers that turn Docker's disk usage output into records, sizes,
 * counts and names. Raw JSON goes through DockerDiskUsage::parse or DockerImageTags::parse, which
 * keep sizes and counts as strings; the number parsers then read those strings, as the build cache
 * totals show. A value that can't be read becomes std::nullopt, so an unknown stays distinct from
 * zero. The tests share no state and can run in any order.
 */
#include "model/DockerDiskUsage.h"
#include "model/DockerValues.h"

#include <gtest/gtest.h>

#include <limits>

using namespace sorvaline;
using namespace Qt::StringLiterals;

namespace {

// One input and its expected byte count, where std::nullopt means the text must be refused and 0
// is a real size.
struct SizeCase {
    const char* text;
    std::optional<std::int64_t> bytes;
};

// Sizes are decimal (1kB is 1000 bytes) with at most six decimals and a case-sensitive unit joined
// to the number. Digits must surround the point, and signs, exponents and spaces are refused.
TEST(DockerSize, ParsesInExactDecimalArithmetic)
{
    // The long rows sit on the edge of a signed 64-bit integer. 9223372036854.775807MB is exactly
    // its maximum, which a double could not hold, while one more millionth of a megabyte is one
    // byte too many and gives std::nullopt. With the unit B, 9223372036854775.807 has a real
    // fraction and rounds up to 9223372036854776.
    const SizeCase cases[] = {
        {"0B", 0},
        {"1.5GB", 1500000000},
        {"512MB", 512000000},
        {"1.000001kB", 1000},        // 1000.001 rounds down
        {"0.5B", 1},                 // a tie goes up
        {"2.5B", 3},
        {"0.0005kB", 1},
        {"0.4999995kB", std::nullopt}, // seven decimals
        {"1.0000005MB", std::nullopt},
        {"1.999999PB", 1999999000000000},
        {"9223372036854775807B", std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808B", std::nullopt},
        {"9223372.036854775kB", std::nullopt}, // nine decimals
        {"9223372036854775.807kB", std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775.807B", 9223372036854776},
        {"9999999999999999999PB", std::nullopt},
        {"9223372036854.775807MB", std::numeric_limits<std::int64_t>::max()},
        {"9223372036854.775808MB", std::nullopt},
        {"N/A", std::nullopt},
        {"1.5 GB", std::nullopt},
        {"1.5GiB", std::nullopt},
        {"-1B", std::nullopt},
        {"+1B", std::nullopt},
        {"1e3B", std::nullopt},
        {"1.B", std::nullopt},
        {".5B", std::nullopt},
        {"1kb", std::nullopt},
        {"12345678901234567890B", std::nullopt}, // twenty digits
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDockerSize(QString::fromLatin1(c.text)), c.bytes) << c.text;
}

TEST(DockerCount, AcceptsOneToNineDigits)
{
    // Leading zeros use up digits but not value: nine characters still read as 1, while the ten
    // digits of 1000000000 are refused although the number would fit in an int.
    EXPECT_EQ(parseDockerCount(u"000000001"_s), 1);
    EXPECT_EQ(parseDockerCount(u"3"_s), 3);
    EXPECT_EQ(parseDockerCount(u"1000000000"_s), std::nullopt);
    EXPECT_EQ(parseDockerCount(u"N/A"_s), std::nullopt);
    EXPECT_EQ(parseDockerCount(u"-1"_s), std::nullopt);
    EXPECT_EQ(parseDockerCount(u""_s), std::nullopt);
    // The parser takes an optional, so a field absent from a record can be passed straight in and
    // stays unknown.
    EXPECT_EQ(parseDockerCount(std::nullopt), std::nullopt);
}

// Both checks must match the entire text, since a value that starts with a dash could be read as
// an option when placed on a command line.
TEST(DockerArguments, ImageReferencesAndVolumeNames)
{
    // Sixteen digits repeated four times give the 64 of a full id; the cases below take one away
    // or add one to test both sides of that length.
    const QString hex64 = u"0123456789abcdef"_s.repeated(4);
    EXPECT_TRUE(isDockerImageReference(u"abcdef012345"_s));
    EXPECT_TRUE(isDockerImageReference(hex64));
    EXPECT_TRUE(isDockerImageReference(u"sha256:"_s + hex64));
    EXPECT_FALSE(isDockerImageReference(u"abcdef01234"_s));
    EXPECT_FALSE(isDockerImageReference(u"ABCDEF012345"_s));
    EXPECT_FALSE(isDockerImageReference(u"sha256:"_s + hex64.left(63)));
    EXPECT_FALSE(isDockerImageReference(hex64 + u"0"_s));
    EXPECT_FALSE(isDockerImageReference(u"nginx:latest"_s));
    EXPECT_FALSE(isDockerImageReference(u"-f"_s));
    // A regular expression ending in a plain dollar sign can match before a final newline, so this
    // case and "a\n" below pin down the true end of the text.
    EXPECT_FALSE(isDockerImageReference(u"abcdef012345\n"_s));

    EXPECT_TRUE(isDockerVolumeName(u"my_volume-1.data"_s));
    EXPECT_TRUE(isDockerVolumeName(u"0"_s));
    // The first character must be a letter or digit, although dash, underscore and dot are fine
    // later on, as in my_volume-1.data.
    for (const char* bad : {"", "-data", "_data", ".data", "a b", "a/b", "a:b", "a\n"})
        EXPECT_FALSE(isDockerVolumeName(QString::fromLatin1(bad))) << bad;
}

TEST(DockerDiskUsageParse, ImagesAndVolumesAreStrict)
{
    // An object without Images and Volumes is refused, yet the same object with two empty lists is
    // a valid, empty report. BuildCache may be left out.
    EXPECT_FALSE(DockerDiskUsage::parse(u"{}"_s));
    EXPECT_FALSE(DockerDiskUsage::parse(u"not json"_s));
    EXPECT_FALSE(DockerDiskUsage::parse(u"[]"_s));
    const auto empty = DockerDiskUsage::parse(u"{\"Images\":[],\"Volumes\":[]}"_s);
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, DockerDiskUsage{});

    EXPECT_FALSE(DockerDiskUsage::parse(u"{\"Images\":[{\"ID\":\"a\"}],\"Volumes\":[]}"_s));
    // Containers is refused here because it is a JSON number; known image fields have to be
    // strings.
    EXPECT_FALSE(DockerDiskUsage::parse(
        u"{\"Images\":[{\"ID\":\"a\",\"UniqueSize\":\"1B\",\"Containers\":3}],\"Volumes\":[]}"_s));
    EXPECT_FALSE(DockerDiskUsage::parse(u"{\"Images\":[1],\"Volumes\":[]}"_s));
    EXPECT_FALSE(DockerDiskUsage::parse(u"{\"Images\":[],\"Volumes\":[{\"Name\":\"v\"}]}"_s));

    // A null Repository and a missing Containers both end up as std::nullopt, and the unknown key
    // Extra is ignored even though its value is a number.
    const auto report = DockerDiskUsage::parse(
        u"{\"Images\":[{\"ID\":\"a\",\"Repository\":null,\"Tag\":\"t\",\"UniqueSize\":\"1B\",\"Extra\":1}],"
        "\"Volumes\":[{\"Name\":\"v\",\"Links\":\"2\",\"Size\":\"3kB\"}]}"_s);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->images, (std::vector<DockerImageRecord>{{u"a"_s, std::nullopt, u"t"_s, std::nullopt, u"1B"_s}}));
    EXPECT_EQ(report->volumes, (std::vector<DockerVolumeRecord>{{u"v"_s, u"2"_s, u"3kB"_s}}));
}

// A malformed build cache must not cost the caller the images and volumes, so a BuildCache that
// isn't a list reads as an empty one.
TEST(DockerDiskUsageParse, BuildCacheIsForgiving)
{
    for (const char* odd : {"\"text\"", "1", "null", "{}"}) {
        const auto report = DockerDiskUsage::parse(
            u"{\"Images\":[],\"Volumes\":[],\"BuildCache\":"_s + QString::fromLatin1(odd) + u"}"_s);
        ASSERT_TRUE(report) << odd;
        EXPECT_TRUE(report->buildCache.empty()) << odd;
    }
    // The bare 1 in the list becomes an empty record instead of being dropped. InUse and Shared
    // accept a JSON boolean or the exact string "true", so "TRUE" stays unknown, as does a Size
    // given as a number.
    const auto report = DockerDiskUsage::parse(
        u"{\"Images\":[],\"Volumes\":[],\"BuildCache\":[1,{\"ID\":\"x\",\"InUse\":\"true\",\"Shared\":\"TRUE\",\"Size\":5},"
        "{\"InUse\":false,\"Shared\":true,\"Size\":\"1kB\"}]}"_s);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->buildCache, (std::vector<DockerBuildCacheRecord>{
                                      {},
                                      {u"x"_s, true, std::nullopt, std::nullopt},
                                      {std::nullopt, false, true, u"1kB"_s},
                                  }));
}

TEST(DockerRecords, UniqueKeepsFirstOccurrences)
{
    // The two records with id a differ in repository, which shows that the id alone makes a
    // duplicate; b has the same size and is kept.
    const std::vector<DockerImageRecord> images{
        {u"a"_s, u"first"_s, {}, {}, u"1B"_s}, {u"b"_s, {}, {}, {}, u"1B"_s}, {u"a"_s, u"second"_s, {}, {}, u"1B"_s}};
    const auto unique = uniqueImages(images);
    ASSERT_EQ(unique.size(), 2u);
    EXPECT_EQ(unique[0].record, images[0]);
    // The flag lands on the surviving record, so the caller can still tell that a later entry was
    // folded into it.
    EXPECT_TRUE(unique[0].listedMoreThanOnce);
    EXPECT_EQ(unique[1].record, images[1]);
    EXPECT_FALSE(unique[1].listedMoreThanOnce);

    const auto volumes = uniqueVolumes({{u"v"_s, {}, u"1B"_s}, {u"w"_s, {}, u"1B"_s}});
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_FALSE(volumes[0].listedMoreThanOnce);
}

TEST(DockerRecords, ReclaimableBuildCacheSaturatesAndSkipsUnknownAndShared)
{
    const auto max = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(reclaimableBuildCacheBytes({}), 0);
    // Only the first and fifth records count, 1000 + 4 = 1004. A record must be known to be out of
    // use, so a missing InUse excludes it, while a missing Shared is treated like false. The
    // unreadable size adds nothing.
    EXPECT_EQ(reclaimableBuildCacheBytes({{{}, false, {}, u"1kB"_s},
                                          {{}, true, {}, u"1kB"_s},
                                          {{}, std::nullopt, {}, u"1kB"_s},
                                          {{}, false, true, u"2B"_s},
                                          {{}, false, false, u"4B"_s},
                                          {{}, false, {}, u"junk"_s}}),
              1004);
    EXPECT_EQ(reclaimableBuildCacheBytes({{{}, false, {}, u"9223372036854775807B"_s}, {{}, false, {}, u"1B"_s}}), max);
    // 5000PB is 5×10^18 bytes and fits, but two of them make 10^19, above the limit of about
    // 9.22×10^18, so the sum stops at the maximum instead of overflowing.
    EXPECT_EQ(reclaimableBuildCacheBytes({{{}, false, {}, u"5000PB"_s}, {{}, false, {}, u"5000PB"_s}}), max);
}

TEST(DockerRecords, UnreadableBuildCacheRecord)
{
    EXPECT_FALSE(hasUnreadableBuildCacheRecord({}));
    // A record in use never adds to the reclaimable total, so its missing size doesn't make it
    // unreadable.
    EXPECT_FALSE(hasUnreadableBuildCacheRecord({{{}, true, {}, std::nullopt}, {{}, false, {}, u"1B"_s}}));
    // Unknown use is reported even with a good size, since the total silently leaves such a record
    // out.
    EXPECT_TRUE(hasUnreadableBuildCacheRecord({{{}, std::nullopt, {}, u"1B"_s}}));
    EXPECT_TRUE(hasUnreadableBuildCacheRecord({{{}, false, {}, std::nullopt}}));
    EXPECT_TRUE(hasUnreadableBuildCacheRecord({{{}, false, {}, u"1 B"_s}}));
}

TEST(DockerRecords, ImageTagsFromTheImageList)
{
    const auto tags = DockerImageTags::parse(
        u"{\"ID\":\"sha256:a\",\"Repository\":\"app\",\"Tag\":\"1\"}\n"
        "{\"ID\":\"sha256:a\",\"Repository\":\"registry.local:5000/app\",\"Tag\":\"latest\"}\n"
        "{\"ID\":\"sha256:a\",\"Repository\":\"app\",\"Tag\":\"1\"}\n"
        "{\"ID\":\"sha256:b\",\"Repository\":\"<none>\",\"Tag\":\"<none>\"}\n"
        "{\"ID\":\"sha256:c\",\"Repository\":\"app\",\"Tag\":\"<none>\"}\n"_s);
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->byID.value(u"sha256:a"_s), (QStringList{u"app:1"_s, u"registry.local:5000/app:latest"_s}));
    // value() also returns an empty list for an id that isn't in the map, so these two checks hold
    // whether or not the id was stored.
    EXPECT_TRUE(tags->byID.value(u"sha256:b"_s).isEmpty());
    EXPECT_TRUE(tags->byID.value(u"sha256:c"_s).isEmpty());
    EXPECT_TRUE(DockerImageTags::parse(QString())->byID.isEmpty());
    // One bad line fails the whole parse, unlike empty output, which is a valid list without tags.
    for (const char* bad : {"json", "[]", "{\"ID\":\"x\",\"Repository\":\"app\"}", "{\"ID\":1,\"Repository\":\"a\",\"Tag\":\"1\"}"})
        EXPECT_FALSE(DockerImageTags::parse(QString::fromLatin1(bad))) << bad;
}

TEST(DockerRecords, TagReferences)
{
    // A reference needs an explicit tag and a lowercase repository, and digests are refused. A
    // host in brackets has to be a well-formed IPv6 address: nine groups, a letter g, no address
    // or a missing bracket each fail.
    const std::pair<const char*, bool> cases[] = {
        {"app:1", true},
        {"team/app:latest", true},
        {"registry.local:5000/team/my_app.x__y-z:v1.0-rc_2", true},
        {"localhost/app:1", true},
        {"app", false},
        {"App:1", false},
        {"-app:1", false},
        {"app:-1", false},
        {"app:.1", false},
        {"app:1 2", false},
        {"app@sha256:0123", false},
        {"/app:1", false},
        {"app/:1", false},
        {"app_:1", false},
        // Docker reads "sha256:" and hex digits as an image id.
        {"sha256:3f57d9401f8d", false},
        {"sha256:latest", false},
        {"[::1]:5000/team/app:1", true},
        {"[2001:db8::5]/app:1", true},
        {"[::ffff:192.0.2.1]:5000/app:1", true},
        {"[::g]:5000/app:1", false},
        {"[1:2:3:4:5:6:7:8:9]:5000/app:1", false},
        {"[]:5000/app:1", false},
        {"[::1:5000/app:1", false},
    };
    for (const auto& [text, accepted] : cases)
        EXPECT_EQ(isDockerTagReference(QString::fromLatin1(text)), accepted) << text;
    // A tag may have 128 characters, and one more is too many.
    EXPECT_TRUE(isDockerTagReference(u"app:"_s + QString(128, u'x')));
    EXPECT_FALSE(isDockerTagReference(u"app:"_s + QString(129, u'x')));
}

TEST(DockerRecords, FamiliarTags)
{
    // The Docker Hub host is dropped first, then library/ if just one name follows it.
    // library/team/app:1 therefore keeps its prefix, and so does a path on another registry such
    // as localhost:5000.
    const std::pair<const char*, const char*> cases[] = {
        {"alpine:3.19", "alpine:3.19"},
        {"docker.io/library/alpine:3.19", "alpine:3.19"},
        {"index.docker.io/library/alpine:3.19", "alpine:3.19"},
        {"library/alpine:3.19", "alpine:3.19"},
        {"docker.io/team/app:1", "team/app:1"},
        {"library/team/app:1", "library/team/app:1"},
        {"localhost:5000/library/app:1", "localhost:5000/library/app:1"},
    };
    for (const auto& [text, familiar] : cases)
        EXPECT_EQ(familiarDockerTag(QString::fromLatin1(text)), QString::fromLatin1(familiar)) << text;
}

TEST(DockerRecords, ImageDisplayName)
{
    const QString hex64 = u"0123456789abcdef"_s.repeated(4);
    // With no repository the name falls back to the id, without its sha256: prefix and cut to
    // twelve digits.
    EXPECT_EQ(dockerImageDisplayName({u"sha256:"_s + hex64, u"<none>"_s, u"<none>"_s, {}, {}}), hex64.left(12));
    EXPECT_EQ(dockerImageDisplayName({u"id"_s, u"repo"_s, u"<none>"_s, {}, {}}), u"repo"_s);
    EXPECT_EQ(dockerImageDisplayName({u"id"_s, u"repo"_s, u"1.0"_s, {}, {}}), u"repo:1.0"_s);
    // An empty repository counts as missing even when a tag is present, and an id under twelve
    // characters is shown whole.
    EXPECT_EQ(dockerImageDisplayName({u"short"_s, u""_s, u"1.0"_s, {}, {}}), u"short"_s);
}

} // namespace
