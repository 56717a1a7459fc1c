/*
 * Checks how ByteLedger::totals shares out the bytes of nested and duplicate regions, and the
 * LedgerKey values it compares folders by. A path is split into components, folded if names match
 * loosely, and made into a key that sorts right before the keys inside it. The ledger drops
 * excluded regions, keeps one region per key, takes each region's size from its nearest enclosing
 * one and adds what is left to buckets or quarantine. Sizes that go below zero become overcount.
 * Many tests pass the matching mode themselves so that they do not depend on the platform.
 */
#include "system/ByteLedger.h"
#include "files/FilePaths.h"
#include "system/LedgerKey.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

using namespace sorvaline;

namespace {

// The parameters are not in the order of the LedgerRegion fields: priority comes before partial
// here so that partial can have a default. A region without a bucket counts towards quarantine.
LedgerRegion region(const std::string& path, std::int64_t bytes, std::optional<Bucket> bucket,
                    std::int64_t priority, bool partial = false)
{
    return LedgerRegion{path, bytes, bucket, partial, priority};
}

// "Café" with a precomposed é, and with e followed by a combining acute accent.
const std::string composed = "Caf\xC3\xA9";
const std::string decomposed = "Cafe\xCC\x81";

// A path whose name holds a NUL, as a file or a tool may give one.
std::string withNul(std::string_view before, std::string_view after)
{
    // The NUL is added as a character, since a C string literal passed as a path would be cut off
    // at it.
    return std::string(before) + '\0' + std::string(after);
}

constexpr NameMatching folded = NameMatching::folded;

} // namespace

// As the Mac's file system compares names.
TEST(LedgerKey, FoldsSpellingsOfOneFolderIntoOneKey)
{
    // Each pair differs in one way: composition, letter case, the private prefix, or dots and a
    // trailing slash.
    const std::vector<std::pair<std::string, std::string>> same = {
        {"/Users/u/" + composed, "/Users/u/" + decomposed},
        {"/Users/U/Library", "/users/u/library"},
        {"/private/tmp/x", "/tmp/x"},
        {"/private/var/folders", "/var/folders"},
        {"/private/etc/hosts", "/etc/hosts"},
        {"/Users/u/./Library/../Library/", "/Users/u/Library"},
    };
    for (const auto& [a, b] : same)
        EXPECT_EQ(ledgerKey(a, folded), ledgerKey(b, folded)) << a << " vs " << b;

    const std::vector<std::pair<std::string, std::string>> different = {
        {"/PRIVATE/var/x", "/var/x"},       // the private fold is case-sensitive and runs first
        {"/private/Users/x", "/Users/x"},   // only var, tmp and etc live under private
        {"/Users/u/Library2", "/Users/u/Library"},
    };
    for (const auto& [a, b] : different)
        EXPECT_NE(ledgerKey(a, folded), ledgerKey(b, folded)) << a << " vs " << b;
}

// Whether two paths get one key, folding names and comparing them byte for byte; this platform's file
// systems tell letter case and composition apart, and a NUL in a name is never a separator.
TEST(LedgerKey, KeysTellNamesApartAsTheFileSystemDoes)
{
    struct Case {
        std::string a;
        std::string b;
        bool oneWhenFolded;
        bool oneWhenExact;
    };
    // The first three rows are one folder only when names are folded. The NUL rows check that a
    // NUL neither ends a name nor acts as a slash, and that it is not confused with a name that
    // really holds \x01 bytes. The private prefix and dot segments are folded in both modes.
    const std::vector<Case> cases = {
        {"/home/u/code/Proj/node_modules", "/home/u/code/proj/node_modules", true, false},
        {"/home/u/" + composed, "/home/u/" + decomposed, true, false},
        {"/home/u/" + composed, "/home/u/caf\xC3\xA9", true, false},
        {withNul("/a", "b"), "/a/b", false, false},
        {withNul("/a", ""), "/a", false, false},
        {withNul("/a", ""), "/a\x01\x01", false, false},
        {withNul("/A", "b"), withNul("/a", "B"), true, false},
        {"/private/tmp/x", "/tmp/x", true, true},
        {"/home/u/./Proj/../Proj/", "/home/u/Proj", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ledgerKey(c.a, folded) == ledgerKey(c.b, folded), c.oneWhenFolded) << c.a << " vs " << c.b;
        EXPECT_EQ(ledgerKey(c.a, NameMatching::exact) == ledgerKey(c.b, NameMatching::exact), c.oneWhenExact)
            << c.a << " vs " << c.b;
    }
    // Reading a component back gives its original bytes, NUL included. The key has three
    // components: the root, d and the name with the NUL.
    EXPECT_EQ(ledgerKey(withNul("/d/a", "b")).back(), withNul("a", "b"));
    EXPECT_EQ(ledgerKey(withNul("/d/a", "b")).size(), 3u);
    EXPECT_EQ(ledgerKey("/d/a\x01").back(), "a\x01");
}

TEST(LedgerKey, SplitsPathsExactlyAsLexicalNormalisingDoes)
{
    for (const std::string path : {"/", "//a", "/a//b/", "/a/b/", "/a/.hidden", "/a/..b", "/a/b.", "/./a", "/a/../b",
                                   "/a/b/..", "/a/.", "a/b", "./a", "", "/A/\xC3\x89/\xFF"}) {
        // A trailing slash leaves an empty last component in a std::filesystem path, which the
        // ledger does not count, so /a/b/ and /a/b give the same list. An empty path gives an
        // empty list.
        std::vector<std::string> expected;
        for (const auto& part : std::filesystem::path(path).lexically_normal())
            if (!part.empty())
                expected.push_back(part.string());
        EXPECT_EQ(normalPathComponents(path), expected) << path;
    }
}

TEST(LedgerKey, ReadsAPlainPathAsItsNormalisedComponentsDo)
{
    // A trailing "/." sends a path through lexical normalising without changing what it names.
    const std::vector<std::string> paths = {"/", "/a", "//a//B/", "/Users/U/Library/Caches", "/private", "/private/var",
                                            "/private/var/x", "/private/Var/x", "/PRIVATE/tmp", "/x/private/var",
                                            "//private//etc/x/", "/private/", "/privatevar/x",
                                            "/Users/u/" + composed, "/Users/u/" + decomposed, "/data/\xFF/Z",
                                            withNul("/data/a", "b")};
    for (const NameMatching matching : {folded, NameMatching::exact})
        for (const std::string& path : paths) {
            const LedgerKey plain = ledgerKey(path, matching);
            const LedgerKey normalised = ledgerKey(path + "/.", matching);
            // Both ways of reading a path have to agree, or one folder would get two keys
            // depending on how it was written. The component count is compared as well as the key.
            EXPECT_EQ(plain, normalised) << path;
            EXPECT_EQ(plain.size(), normalised.size()) << path;
        }
}

TEST(LedgerKey, KeepsNamesThatAreNotUtf8ApartInsteadOfReplacingThem)
{
    // Replacing invalid bytes with a substitute character would turn both names into the same key
    // and merge two folders.
    EXPECT_NE(ledgerKey("/data/\xFF"), ledgerKey("/data/\xFE"));
    EXPECT_EQ(ledgerKey("/data/\xFF").back(), "\xFF");
}

TEST(LedgerKey, StepsUpAndSortsTheKeysInsideAKeyRightAfterIt)
{
    LedgerKey key = ledgerKey("/Users/u/Library/Caches", folded);
    // The root counts as a component: /, users, u, library, caches.
    EXPECT_EQ(key.size(), 5u);
    EXPECT_EQ(key.back(), "caches");
    key.pop_back();
    EXPECT_EQ(key, ledgerKey("/users/u/library", folded));
    // Stopping at one component leaves the root, whose key is not empty.
    while (key.size() > 1)
        key.pop_back();
    EXPECT_EQ(key, ledgerKey("/"));
    EXPECT_EQ(key.back(), "/");

    // Names that sort between a folder and its contents by their characters ("a b", "a-b", "a0").
    const std::set<LedgerKey> keys{ledgerKey("/a"),   ledgerKey("/a/b"),  ledgerKey("/a b"), ledgerKey("/a-b"),
                                   ledgerKey("/a0"),  ledgerKey("/a/b/c"), ledgerKey("/a/0"), ledgerKey("/ab"),
                                   ledgerKey("/"),    ledgerKey("/a/z z"), ledgerKey(withNul("/a", "b")),
                                   ledgerKey(withNul("/a/b", ""))};
    const LedgerKey folder = ledgerKey("/a");
    auto it = keys.find(folder);
    ASSERT_NE(it, keys.end());
    std::size_t inside = 0;
    // Plain byte order would put "/a b" and "/a-b" between "/a" and "/a/b", because a space and a
    // hyphen sort before a slash. The walk would then stop before it reached the contents.
    for (++it; it != keys.end() && isStrictKeyPrefix(folder, *it); ++it)
        ++inside;
    // The five are /a/0, /a/b, /a/b/c, /a/z z and the name /a/b with a NUL at its end. The name a,
    // NUL, b lies beside /a and not in it.
    EXPECT_EQ(inside, 5u);
    // Nothing below the folder may turn up after the run has ended, which shows that the contents
    // are contiguous.
    for (; it != keys.end(); ++it)
        EXPECT_FALSE(isKeyPrefix(folder, *it)) << it->text();
}

TEST(LedgerKey, PrefixIsComponentWise)
{
    EXPECT_TRUE(isKeyPrefix(ledgerKey("/a/b", folded), ledgerKey("/A/B/c", folded)));
    EXPECT_FALSE(isKeyPrefix(ledgerKey("/a/b", NameMatching::exact), ledgerKey("/A/B/c", NameMatching::exact)));
    EXPECT_FALSE(isKeyPrefix(ledgerKey("/a"), ledgerKey(withNul("/a", "b"))));
    EXPECT_TRUE(isKeyPrefix(ledgerKey("/a/b"), ledgerKey("/a/b")));
    // A key is a prefix of itself but not a strict one; the strict form is what keeps a folder
    // from counting as its own content.
    EXPECT_FALSE(isStrictKeyPrefix(ledgerKey("/a/b"), ledgerKey("/a/b")));
    EXPECT_FALSE(isKeyPrefix(ledgerKey("/a/b"), ledgerKey("/a/bc")));
}

// The worked example, on a file system that folds names: R4 spells R2's folder differently and loses on
// equal priority.
TEST(ByteLedger, WorkedExample)
{
    const std::vector<LedgerRegion> regions = {
        region("/Users/u/Library", 100, Bucket::needs, 0),
        region("/Users/u/Library/Caches", 30, Bucket::safe, 1),
        region("/Users/u/Library/Caches/app", 40, Bucket::comesBack, 1, true),
        region("/Users/u/Library/caches", 25, Bucket::yourCall, 1),
    };
    // R4 is dropped as a duplicate of R2. Library keeps 100 - 30 = 70, and Caches would keep 30 -
    // 40 = -10, so it counts 0 and adds 10 to overcount. Safe stays in the map with 0 because its
    // region survived, while yourCall is absent.
    const LedgerTotals totals = ByteLedger::totals(regions, {}, folded);
    const LedgerTotals expected{{{Bucket::needs, 70}, {Bucket::safe, 0}, {Bucket::comesBack, 40}},
                                0,
                                10,
                                {"/Users/u/Library/Caches/app"}};
    EXPECT_EQ(totals, expected);
}

TEST(ByteLedger, WorkedExampleWithTheDuplicateAtHigherPriority)
{
    std::vector<LedgerRegion> regions = {
        region("/Users/u/Library", 100, Bucket::needs, 0),
        region("/Users/u/Library/Caches", 30, Bucket::safe, 1),
        region("/Users/u/Library/Caches/app", 40, Bucket::comesBack, 1, true),
        region("/Users/u/Library/caches", 25, Bucket::yourCall, 2),
    };
    // The duplicate now wins with its 25 bytes, which also changes its parent: 100 - 25 = 75.
    // Caches falls to 25 - 40 = -15, so overcount is 15, and the losing region's safe bucket is
    // absent.
    const LedgerTotals totals = ByteLedger::totals(regions, {}, folded);
    const LedgerTotals expected{{{Bucket::needs, 75}, {Bucket::comesBack, 40}, {Bucket::yourCall, 0}},
                                0,
                                15,
                                {"/Users/u/Library/Caches/app"}};
    EXPECT_EQ(totals, expected);
}

TEST(ByteLedger, NoRegionsGiveEmptyTotals)
{
    EXPECT_EQ(ByteLedger::totals({}, {}), LedgerTotals{});
}

TEST(ByteLedger, OneEntryPerSpellingOfAFolder)
{
    const std::vector<std::pair<std::string, std::string>> spellings = {
        {"/Users/u/" + composed, "/Users/u/" + decomposed},
        {"/Users/U/Library", "/users/u/library"},
        {"/private/tmp/x", "/tmp/x"},
    };
    for (const auto& [first, second] : spellings) {
        const auto totals =
            ByteLedger::totals({region(first, 10, Bucket::safe, 1), region(second, 99, Bucket::safe, 1)}, {}, folded);
        // The second spelling brings 99 bytes at equal priority and is ignored, so the total is 10
        // and not 109.
        EXPECT_EQ(totals.byBucket.at(Bucket::safe), 10) << first;
        EXPECT_EQ(totals.overcount, 0) << first;
    }
    // Different keys: the upper-case PRIVATE is not folded, so the two regions stay apart.
    const auto apart = ByteLedger::totals(
        {region("/PRIVATE/var/x", 10, Bucket::safe, 1), region("/var/x", 99, Bucket::safe, 1)}, {}, folded);
    EXPECT_EQ(apart.byBucket.at(Bucket::safe), 109);
}

// Folders this platform's file systems tell apart are counted apart; one whose name holds a NUL is
// neither the folder its NUL would end nor one below it.
TEST(ByteLedger, FoldersThisFileSystemTellsApartCountApart)
{
    struct Case {
        std::string a;
        std::string b;
        std::int64_t foldedTotal;
    };
    // The regions hold 100 and 200 bytes. One folder keeps the first region's 100, and two
    // separate folders add up to 300. A name cut at its NUL would make the last pair one folder
    // and give 100.
    const std::vector<Case> cases = {
        {"/home/u/code/Proj/node_modules", "/home/u/code/proj/node_modules", 100},
        {"/home/u/" + composed, "/home/u/" + decomposed, 100},
        {withNul("/home/u/a", "b"), "/home/u/a/b", 300},
        {withNul("/home/u/a", ""), "/home/u/a", 300},
    };
    for (const Case& c : cases) {
        const std::vector<LedgerRegion> regions = {region(c.a, 100, Bucket::safe, 1), region(c.b, 200, Bucket::safe, 1)};
        const auto here = ByteLedger::totals(regions, {});
        // The default mode depends on the platform, so the expected total does too; passing the
        // folded mode below gives the same result everywhere.
        EXPECT_EQ(here.byBucket.at(Bucket::safe), platformNameMatching == folded ? c.foldedTotal : 300) << c.b;
        EXPECT_EQ(here.overcount, 0) << c.b;
        EXPECT_EQ(ByteLedger::totals(regions, {}, folded).byBucket.at(Bucket::safe), c.foldedTotal) << c.b;
        // Leaving one out leaves the other in.
        EXPECT_EQ(ByteLedger::totals(regions, {c.b}).byBucket.at(Bucket::safe), 100) << c.b;
    }
}

TEST(ByteLedger, EqualPriorityKeepsTheFirstRegionButMergesPartial)
{
    const auto totals = ByteLedger::totals(
        {region("/data/a", 10, Bucket::safe, 1), region("/DATA/A", 50, Bucket::yourCall, 1, true)}, {}, folded);
    // The 50 bytes and the yourCall bucket of the second region are lost, but its partial mark
    // moves to the region that was kept and is reported under that region's path.
    EXPECT_EQ(totals.byBucket, (std::map<Bucket, std::int64_t>{{Bucket::safe, 10}}));
    EXPECT_EQ(totals.partialRegions, std::vector<std::filesystem::path>{"/data/a"});
}

TEST(ByteLedger, NegativeBytesCountAsZeroAlsoForTheParent)
{
    const auto totals = ByteLedger::totals(
        {region("/data", 100, Bucket::needs, 0), region("/data/child", -40, Bucket::safe, 1)}, {});
    // Taking the raw -40 from the parent would raise it to 140, so the size has to be clamped
    // before it is passed up.
    EXPECT_EQ(totals.byBucket.at(Bucket::needs), 100);
    EXPECT_EQ(totals.byBucket.at(Bucket::safe), 0);
    EXPECT_EQ(totals.overcount, 0);
}

TEST(ByteLedger, ExcludedPathDropsItselfAndBelowButNotAbove)
{
    const std::vector<LedgerRegion> regions = {
        region("/home/u", 500, Bucket::needs, 0),
        region("/home/u/Documents", 300, Bucket::yourCall, 1),
        region("/home/u/Documents/old", 100, Bucket::safe, 1),
    };
    const auto totals = ByteLedger::totals(regions, {"/HOME/u/documents"}, folded);
    // The excluded folder's 300 bytes are not taken from /home/u, which keeps its full 500.
    // Regions have to be dropped before sizes are passed up, and their buckets do not appear at
    // all.
    EXPECT_EQ(totals.byBucket, (std::map<Bucket, std::int64_t>{{Bucket::needs, 500}}));
}

TEST(ByteLedger, NestedRegionsPassTheirSizeToTheNearestEnclosingOnly)
{
    const std::vector<LedgerRegion> regions = {
        region("/a", 1000, Bucket::needs, 0),
        region("/a/b", 400, Bucket::safe, 1),
        region("/a/b/c/d", 150, Bucket::comesBack, 1),
        region("/a/x", 100, std::nullopt, 2),
    };
    // No region exists for /a/b/c, so the 150 bytes of d go up to /a/b. Taking them from /a as
    // well would count them twice and leave 350. The results add up to the original 1000.
    const auto totals = ByteLedger::totals(regions, {});
    EXPECT_EQ(totals.byBucket.at(Bucket::needs), 500);   // 1000 - 400 - 100
    EXPECT_EQ(totals.byBucket.at(Bucket::safe), 250);    // 400 - 150
    EXPECT_EQ(totals.byBucket.at(Bucket::comesBack), 150);
    EXPECT_EQ(totals.quarantine, 100);
    EXPECT_EQ(totals.overcount, 0);
}

TEST(ByteLedger, ChildrenLargerThanTheirParentGoToOvercount)
{
    const auto totals = ByteLedger::totals(
        {region("/p", 50, Bucket::needs, 0), region("/p/a", 40, Bucket::safe, 1), region("/p/b", 30, Bucket::safe, 1)},
        {});
    // The children hold 40 + 30 = 70 bytes in a parent of 50. They keep their sizes, the parent
    // counts 0, and the 20 too many are recorded so that 70 - 20 matches the parent again.
    EXPECT_EQ(totals.byBucket.at(Bucket::needs), 0);
    EXPECT_EQ(totals.byBucket.at(Bucket::safe), 70);
    EXPECT_EQ(totals.overcount, 20);
}

TEST(ByteLedger, RootFolderRegionHasNoEnclosingRegion)
{
    // The root encloses /x, so 10 - 4 = 6 is left. The search for an enclosing region has to end
    // at the root, since there is no step above it.
    const auto totals = ByteLedger::totals({region("/", 10, Bucket::needs, 0), region("/x", 4, Bucket::safe, 1)}, {});
    EXPECT_EQ(totals.byBucket.at(Bucket::needs), 6);
    EXPECT_EQ(totals.byBucket.at(Bucket::safe), 4);
}

TEST(ByteLedger, PartialRegionsAreSorted)
{
    const auto totals = ByteLedger::totals({region("/z", 1, Bucket::needs, 0, true), region("/b/c", 1, Bucket::safe, 1, true),
                                            region("/a", 1, Bucket::safe, 1, true), region("/m", 1, Bucket::safe, 1)},
                                           {});
    // The order is that of the paths and not of the input. /m is left out because it is not
    // partial.
    EXPECT_EQ(totals.partialRegions, (std::vector<std::filesystem::path>{"/a", "/b/c", "/z"}));
}

// Keys made beforehand give the totals the ledger makes itself; a key list that does not match the
// regions one for one is refused rather than read past its end.
TEST(ByteLedger, KeysMadeBeforehandGiveTheSameTotalsAndMustMatchTheRegions)
{
    const std::vector<LedgerRegion> regions = {region("/Users/u/Library", 100, Bucket::needs, 0),
                                               region("/Users/u/Library/Caches/app", 40, Bucket::comesBack, 1, true),
                                               region("/Users/u/Projects/x", 7, Bucket::yourCall, 1)};
    const std::vector<std::filesystem::path> excluded = {"/Users/u/Projects"};
    // These keys use the default matching, as the call without keys does; keys made in another
    // mode could give different totals.
    std::vector<LedgerKey> keys;
    for (const auto& r : regions)
        keys.push_back(ledgerKey(r.path));
    EXPECT_EQ(ByteLedger::totals(regions, keys, excluded), ByteLedger::totals(regions, excluded));
    // Two keys now stand against three regions. The check has to throw before the lists are paired
    // by position.
    keys.pop_back();
    EXPECT_THROW(ByteLedger::totals(regions, keys, excluded), std::invalid_argument);
}
