// Every value from the environment is read literally: "*" in a base folder is a character as much as in a
// tool's setting, "." and ".." are settled once so that what the scan offers stays removable, and a value's
// bytes name the folder they name, whatever their encoding.
#include "actions/RegenerableRemoval.h"
#include "model/RegenerableCatalog.h"
#include "rules/RegenerablePaths.h"
#include "scan/ScanContext.h"
#include "scan/ScanRunner.h"
#include "sources/AndroidSource.h"
#include "sources/PackageCacheSource.h"

#include "FakeProcessInspector.h"
#include "FakeShell.h"
#include "GitRepos.h"
#include "LinuxHomeScan.h"
#include "RealRemoval.h"

#include <gtest/gtest.h>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

// Adds scan and removal helpers to the repository fixture, whose home_ and temp_ the tests use.
// Each helper takes the layout as an argument, so a test can build it from chosen environment
// values and hand the same one to the scan and to the removal.
class LiteralValues : public test::GitRepos {
protected:
    // The roots are discovered from the same home and layout that the context carries, so the two
    // cannot disagree within one scan.
    ScanContext context(const PlatformLayout& layout) const
    {
        return ScanContext::make(home_, std::make_shared<test::FakeShell>(),
                                 std::make_shared<test::FakeProcessInspector>(), QDateTime::currentDateTimeUtc(), true,
                                 ScanOptions::standard(), RegenerableRoots::discover(home_, layout), layout);
    }
    // Runs a single source, so a check such as "exactly one item" is not upset by what other
    // sources find in the same home.
    std::vector<ScanItem> scan(const PlatformLayout& layout, std::shared_ptr<const ScanSource> source) const
    {
        ScanRunner runner({std::move(source)});
        return runner.scan(context(layout)).items();
    }
    // An item the scan would have had to offer for `url`, removed directly by its pattern.
    std::expected<std::int64_t, ActionError> forgedRemoval(const fs::path& url, const char* patternID,
                                                           const PlatformLayout& layout) const
    {
        const auto pattern = RegenerableCatalog::pattern(QString::fromLatin1(patternID));
        EXPECT_TRUE(pattern.has_value()) << patternID;
        ScanItem item;
        item.id = QString::fromLatin1(patternID);
        item.urls = {url};
        item.action = ActionKind::removeRegenerable(pattern->id);
        // The clock handed over runs 365 days ahead, so files written a moment ago are a year old
        // by it and a refusal cannot be put down to their being recent.
        return RegenerableRemoval(RegenerableRoots::discover(home_, layout), std::make_shared<test::FakeProcessInspector>(),
                                  [] { return QDateTime::currentDateTimeUtc().addDays(365); })
            .remove(item, *pattern);
    }
};

TEST_F(LiteralValues, AStarInABaseFolderIsACharacterNotAPattern)
{
    const fs::path chromium = makeRepo("home/src/chromium");
    temp_.writeFile("home/src/chromium/Default/Cache/data", std::string(9000, 'c'));
    const fs::path pip = makeRepo("home/work/pip");
    temp_.writeFile("home/work/pip/http/source.py", std::string(9000, 'p'));
    const fs::path app = makeRepo("home/projects/app");
    temp_.writeFile("home/projects/app/logs/run.log", std::string(9000, 'l'));
    temp_.writeFile("home/*/pip/http/a", std::string(9000, 'x'));
    // The folder the values really name, a folder called "*", with the tools' own data in it.
    temp_.writeFile("home/*/app/logs/a.log", std::string(9000, 'y'));
    for (const char* variable : {"XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        SCOPED_TRACE(variable);
        // Only one variable is set in each pass, so the cache folder and the state folder are put
        // to the test separately.
        const PlatformLayout layout = PlatformLayout::forLinux(home_, "/", {{variable, (home_ / "*").native()}});
        const bool cache = std::string_view(variable) == "XDG_CACHE_HOME";
        EXPECT_EQ(cache ? layout.cacheFolder : layout.stateFolder, home_ / "*");

        const ScanReport report = test::scanWithLayout(home_, layout);
        for (const ScanItem* item : report.itemRefs()) {
            if (!test::isOffered(*item))
                continue;
            for (const fs::path& url : item->urls)
                for (const fs::path& kept : {home_ / "src", home_ / "work", home_ / "projects"})
                    EXPECT_FALSE(test::isAtOrUnder(url, kept)) << item->id.toStdString() << " offers " << url;
        }
        EXPECT_FALSE(test::itemsCovering(report, home_ / (cache ? "*/pip" : "*/app/logs")).empty());

        // Each folder is paired with the pattern it might pass for if "*" stood for some folder
        // name. All four pairs are tried in both passes, whichever variable is set.
        const struct {
            fs::path url;
            const char* pattern;
        } forged[] = {
            {chromium, "browserCaches.chromium"},
            {pip, "packageCaches.pip"},
            {app / "logs", "logs.user"},
            {home_ / "work", "appCaches.thirdParty"},
        };
        for (const auto& f : forged) {
            SCOPED_TRACE(f.url);
            // The path rule is asked directly and then the removal is tried, so each has to refuse
            // without leaning on the scan having left the item out.
            EXPECT_FALSE(RegenerablePaths::stillMatches(f.url, *RegenerableCatalog::pattern(QString::fromLatin1(f.pattern)),
                                                        RegenerableRoots::discover(home_, layout)));
            EXPECT_FALSE(forgedRemoval(f.url, f.pattern, layout).has_value());
        }
    }
    // An error result alone does not show that nothing was deleted, so the repositories are looked
    // up on disk after both passes.
    for (const fs::path& repository : {chromium, pip, app}) {
        EXPECT_TRUE(fs::exists(repository / ".git/HEAD")) << repository;
        EXPECT_TRUE(fs::exists(repository / "README")) << repository;
    }
    EXPECT_TRUE(fs::exists(app / "logs/run.log"));
}

// Scans with each spelling and, where an item is expected, passes that item to the removal under
// the same layout. Both "./pc" and "code/../pc" must come out as home/pc, and that folder must
// then be gone.
TEST_F(LiteralValues, DotsInASettingAreSettledOnceSoTheOfferedItemIsRemovable)
{
    const fs::path outside = temp_.makeDir("out");
    struct Case {
        const char* name;
        const char* variable;
        std::string value;       // below the home
        const char* file;        // what the tool wrote, below the home
        std::optional<fs::path> offered; // below the home; none: nothing offered
    };
    // The folder code has to exist for "code/../pc" to resolve on disk. The link leads to
    // out/deep/inner, so "link/.." is out/deep and not the home.
    fs::create_directories(home_ / "code");
    fs::create_directories(outside / "deep/inner");
    fs::create_directory_symlink(outside / "deep/inner", home_ / "link");
    // Followed through the link, "link/../pl" is out/deep/pl; by its spelling it is home/pl. This
    // file fills the first and the case's own file fills the second, so a wrong offer of either
    // would show.
    temp_.writeFile("out/deep/pl/http/a", std::string(9000, 'x'));
    const Case cases[] = {
        {"a dot step", "PIP_CACHE_DIR", "./pc", "pc/http/a", fs::path("pc")},
        {"a step up from a folder", "PIP_CACHE_DIR", "code/../pc", "pc/http/a", fs::path("pc")},
        {"a dot at the end", "GOCACHE", "gc/.", "gc/00/a", fs::path("gc")},
        {"a dot and a slash at the end", "GOCACHE", "gd/./", "gd/00/a", fs::path("gd")},
        // From a link ".." goes where the link leads, not where the spelling reads: neither is offered.
        {"a step up from a link", "PIP_CACHE_DIR", "link/../pl", "pl/http/a", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, since the first two share pc and the first one removes it.
        temp_.writeFile(fs::path("home") / c.file, std::string(9000, 'x'));
        // The value is joined as plain text, so its dots and trailing slash reach forLinux as
        // spelt.
        const PlatformLayout layout =
            PlatformLayout::forLinux(home_, "/", {{c.variable, home_.native() + "/" + c.value}});
        const auto items = scan(layout, std::make_shared<PackageCacheSource>());
        // The list need not be empty here; what must not appear is a url under either of the two
        // places the value could be taken to mean.
        if (!c.offered) {
            for (const ScanItem& item : items)
                for (const fs::path& url : item.urls) {
                    EXPECT_FALSE(test::isAtOrUnder(url, home_ / "pl")) << url;
                    EXPECT_FALSE(test::isAtOrUnder(url, outside)) << url;
                }
            continue;
        }
        ASSERT_EQ(items.size(), 1u);
        // Path equality compares element by element and settles no dots, so home/gc/. would differ
        // from home/gc and fail here.
        EXPECT_EQ(items[0].urls, std::vector<fs::path>{home_ / *c.offered});
        auto removal = test::realRemoval(home_, layout);
        ASSERT_NE(removal, nullptr);
        const auto removed = removal->run(items[0], true);
        EXPECT_TRUE(removed.has_value());
        EXPECT_FALSE(fs::exists(home_ / *c.offered));
    }
    // Checked after all cases, so no removal may have reached through the link.
    EXPECT_TRUE(fs::exists(outside / "deep/pl/http/a"));
}

// Follows two names with invalid bytes from the environment into the scan's urls, and one of them
// on into the removal. A conversion to text on the way would lead to another folder.
TEST_F(LiteralValues, AValueThatIsNoUtf8NamesTheFolderOfItsBytes)
{
    // The bytes ff and fe never occur in UTF-8, and e9 opens a sequence that neither "t" nor the
    // end of the string can continue.
    const std::string sdk = "Andr\xff\xfe-sdk";
    const std::string pip = "pip-\xe9t\xe9";
    temp_.writeFile(fs::path("home") / sdk / "system-images/android-34/default/x86_64/system.img", std::string(9000, 's'));
    temp_.writeFile(fs::path("home") / pip / "http/a", std::string(9000, 'p'));
    // The name the text reading made of it, which must stay untouched.
    temp_.writeFile("home/Andr\xef\xbf\xbd\xef\xbf\xbd-sdk/system-images/android-34/default/x86_64/system.img", "x");
    // native() gives the path's own bytes on Linux, so nothing is converted before forLinux sees
    // the values. The look-alike folder above has U+FFFD in place of each bad byte.
    const PlatformLayout layout = PlatformLayout::forLinux(
        home_, "/", {{"ANDROID_HOME", (home_ / sdk).native()}, {"PIP_CACHE_DIR", (home_ / pip).native()}});

    const auto images = scan(layout, std::make_shared<AndroidSource>());
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(images.empty());
    for (const ScanItem& item : images)
        for (const fs::path& url : item.urls)
            EXPECT_TRUE(test::isAtOrUnder(url, home_ / sdk)) << url;

    const auto caches = scan(layout, std::make_shared<PackageCacheSource>());
    ASSERT_EQ(caches.size(), 1u);
    EXPECT_EQ(caches[0].urls, std::vector<fs::path>{home_ / pip});
    auto removal = test::realRemoval(home_, layout);
    ASSERT_NE(removal, nullptr);
    // The removal has to find the folder by the same bytes; a name changed on the way would leave
    // it standing.
    EXPECT_TRUE(removal->run(caches[0], true).has_value());
    EXPECT_FALSE(fs::exists(home_ / pip));
}

} // namespace
