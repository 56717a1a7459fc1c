// A base-folder or tool setting that names a folder holding more than one tool's data (the home by its
// real path, a base folder, ~/.local, a folder of projects, another tool's folder) never turns that folder
// into an item: the scan offers nothing that is, holds or lies above it, and an item naming it whole, as
// one was once offered, is refused by re-validation and by the removal itself, which leaves it and what else
// it holds untouched.
#include "actions/ItemRevalidator.h"
#include "actions/RegenerableRemoval.h"
#include "model/RegenerableCatalog.h"
#include "rules/RegenerablePaths.h"
#include "scan/ScanContext.h"
#include "scan/ScanItemBuilder.h"
#include "sources/AppCachesSource.h"
#include "sources/BrowserCachesSource.h"
#include "sources/PackageCacheSource.h"

#include "FakeProcessInspector.h"
#include "FakeShell.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

// A home in a temporary folder, reached directly or through a link to where it really lies; `out` is a
// folder beside it.
struct SharedHome {
    // The members below are initialised before this body runs, so `tmp` already exists and `home`
    // is only a path that nothing has created yet. The body then makes it either a link to the new
    // folder disk/home or a plain folder.
    explicit SharedHome(bool throughLink)
    {
        if (throughLink)
            fs::create_directory_symlink(tmp.makeDir("disk/home"), home);
        else
            fs::create_directory(home);
    }
    // Declared first because `home` and `out` are initialised from it in declaration order. Moving
    // it below them would use the folder before it is built.
    test::TempDir tmp;
    fs::path home = tmp.path() / "home";
    fs::path out = tmp.makeDir("out");
    // Resolves the link, so a linked home gives the path ending in disk/home. It needs the home to
    // exist, so it can only be called once the constructor has finished.
    fs::path realHome() const { return fs::canonical(home); }
};

// One setting and the folder it misuses. `environment` and `forged` are functions because the
// temporary folder's path is only known once the row's own home has been made.
struct Row {
    const char* name;
    // When true, the row has to write its files below disk/home, the folder the link leads to, and
    // it can name the home in two spellings: the link and the real path.
    bool homeThroughLink;
    std::function<PlatformLayout::Environment(const SharedHome&)> environment;
    // Written below the temporary folder; the first with 1.2 MB, so that an app cache is an item of its own.
    std::vector<const char*> files;
    SourceID source;
    // Must be an id the catalog knows, since the test dereferences the lookup without checking it.
    // It can differ from the item's id: the app cache rows share appCaches.thirdParty, while their
    // items are named after the folder, such as appCaches.Documents.
    const char* pattern;
    const char* id; // the forged item's
    std::function<fs::path(const SharedHome&)> forged;
    // Below the temporary folder: what else the folder holds, which the refused removal leaves.
    std::vector<const char*> kept;
};

// Package caches come from the default branch, and so would any id without a case of its own. A
// row that uses another source needs a new case here, or it would quietly test the wrong one.
std::shared_ptr<const ScanSource> sourceOf(SourceID id)
{
    switch (id) {
    case SourceID::appCaches: return std::make_shared<AppCachesSource>();
    case SourceID::browserCaches: return std::make_shared<BrowserCachesSource>();
    default: return std::make_shared<PackageCacheSource>();
    }
}

// True when `url` is `path` or a folder above it, which means removing `url` would take `path`
// along. For home/.cache the path home/.cache/pip gives "pip" and the folder itself gives ".",
// both covered; the sibling home/code gives "../code", which is not. An item lying deeper than
// `path` is therefore allowed.
bool covers(const fs::path& url, const fs::path& path)
{
    // Resolving links on both sides makes the linked and the real spelling of a home compare as
    // one place. The weak form also accepts a path whose last parts do not exist.
    const fs::path folder = fs::weakly_canonical(url);
    const fs::path inside = fs::weakly_canonical(path);
    const auto relative = inside.lexically_relative(folder);
    // An empty result means no relative path could be formed. It has to be ruled out first,
    // because an empty path has no first element to read.
    return !relative.empty() && *relative.begin() != "..";
}

// The lambdas capture nothing and run only when the test calls them with a row's home. Each row
// pairs data that fits the tool's own layout, or that lies where a cache would, with data
// belonging to something else, so a match on layout alone would be tempted to offer the folder.
const Row rows[] = {
    {"GOCACHE names the cache folder, where Go writes beside others", false,
     [](const SharedHome& f) { return PlatformLayout::Environment{{"GOCACHE", (f.home / ".cache").native()}}; },
     {"home/.cache/00/a-d", "home/.cache/README", "home/.cache/trim.txt",
      "home/.cache/JetBrains/IdeaIC2024.1/LocalHistory/changes.storageData", "home/.cache/fontconfig/x"},
     SourceID::packageCaches, "packageCaches.gobuild", "packageCaches.gobuild",
     [](const SharedHome& f) { return f.home / ".cache"; },
     {"home/.cache/JetBrains/IdeaIC2024.1/LocalHistory/changes.storageData"}},
    {"GOCACHE names a folder of projects", false,
     [](const SharedHome& f) { return PlatformLayout::Environment{{"GOCACHE", (f.home / "code").native()}}; },
     {"home/code/00/a-d", "home/code/app/.git/HEAD", "home/code/app/main.go"}, SourceID::packageCaches,
     "packageCaches.gobuild", "packageCaches.gobuild", [](const SharedHome& f) { return f.home / "code"; },
     {"home/code/app/main.go"}},
    {"PIP_CACHE_DIR names the home by its real path", true,
     [](const SharedHome& f) { return PlatformLayout::Environment{{"PIP_CACHE_DIR", f.realHome().native()}}; },
     {"disk/home/http-v2/a", "disk/home/Documents/letter.txt"}, SourceID::packageCaches, "packageCaches.pip",
     "packageCaches.pip", [](const SharedHome& f) { return f.realHome(); }, {"disk/home/Documents/letter.txt"}},
    {"XDG_CACHE_HOME names the home by its real path", true,
     [](const SharedHome& f) { return PlatformLayout::Environment{{"XDG_CACHE_HOME", f.realHome().native()}}; },
     {"disk/home/Documents/letter.txt"}, SourceID::appCaches, "appCaches.thirdParty", "appCaches.Documents",
     [](const SharedHome& f) { return f.realHome() / "Documents"; }, {"disk/home/Documents/letter.txt"}},
    {"PIP_CACHE_DIR names ~/.local", false,
     [](const SharedHome& f) { return PlatformLayout::Environment{{"PIP_CACHE_DIR", (f.home / ".local").native()}}; },
     {"home/.local/http-v2/a", "home/.local/share/keyrings/login.keyring", "home/.local/bin/tool",
      "home/.local/lib/python3.11/site-packages/m.py"},
     SourceID::packageCaches, "packageCaches.pip", "packageCaches.pip", [](const SharedHome& f) { return f.home / ".local"; },
     {"home/.local/share/keyrings/login.keyring", "home/.local/bin/tool", "home/.local/lib/python3.11/site-packages/m.py"}},
    {"PIP_CACHE_DIR names the cache folder", false,
     [](const SharedHome& f) { return PlatformLayout::Environment{{"PIP_CACHE_DIR", (f.home / ".cache").native()}}; },
     {"home/.cache/http-v2/a", "home/.cache/yarn/v6/npm-x/package.json"}, SourceID::packageCaches,
     "packageCaches.pip", "packageCaches.pip", [](const SharedHome& f) { return f.home / ".cache"; },
     {"home/.cache/yarn/v6/npm-x/package.json"}},
    {"UV_CACHE_DIR names the configuration folder", false,
     [](const SharedHome& f) { return PlatformLayout::Environment{{"UV_CACHE_DIR", (f.home / ".config").native()}}; },
     {"home/.config/CACHEDIR.TAG", "home/.config/editor/settings.json"}, SourceID::packageCaches, "packageCaches.uv",
     "packageCaches.uv", [](const SharedHome& f) { return f.home / ".config"; }, {"home/.config/editor/settings.json"}},
    {"YARN_CACHE_FOLDER names the moved cache folder", false,
     [](const SharedHome& f) {
         // Both variables name the same folder, so yarn's setting points at the base folder that
         // every other app's cache shares, here someapp's.
         return PlatformLayout::Environment{{"XDG_CACHE_HOME", (f.out / "cache").native()},
                                            {"YARN_CACHE_FOLDER", (f.out / "cache").native()}};
     },
     {"out/cache/v6/npm-x/package.json", "out/cache/someapp/data"}, SourceID::packageCaches, "packageCaches.yarn",
     "packageCaches.yarn", [](const SharedHome& f) { return f.out / "cache"; }, {"out/cache/someapp/data"}},
    {"YARN_CACHE_FOLDER names the folder holding another tool's moved folder", false,
     [](const SharedHome& f) {
         // pip's folder lies inside the one yarn's setting names: out/tools/pip is below
         // out/tools. Removing yarn's folder whole would delete pip's as well.
         return PlatformLayout::Environment{{"PIP_CACHE_DIR", (f.out / "tools/pip").native()},
                                            {"YARN_CACHE_FOLDER", (f.out / "tools").native()}};
     },
     {"out/tools/v6/npm-x/package.json", "out/tools/pip/http-v2/a"}, SourceID::packageCaches, "packageCaches.yarn",
     "packageCaches.yarn", [](const SharedHome& f) { return f.out / "tools"; }, {"out/tools/pip/http-v2/a"}},
    {"XDG_CACHE_HOME names ~/.local", false,
     [](const SharedHome& f) { return PlatformLayout::Environment{{"XDG_CACHE_HOME", (f.home / ".local").native()}}; },
     {"home/.local/bin/tool"}, SourceID::appCaches, "appCaches.thirdParty", "appCaches.bin",
     [](const SharedHome& f) { return f.home / ".local/bin"; }, {"home/.local/bin/tool"}},
    {"XDG_CACHE_HOME names the configuration folder, where Chromium keeps its profile", false,
     [](const SharedHome& f) { return PlatformLayout::Environment{{"XDG_CACHE_HOME", (f.home / ".config").native()}}; },
     {"home/.config/chromium/Default/Cookies"}, SourceID::browserCaches, "browserCaches.chromium",
     "browserCaches.chromium", [](const SharedHome& f) { return f.home / ".config/chromium"; },
     {"home/.config/chromium/Default/Cookies"}},
    {"XDG_CACHE_HOME names the configuration folder, where pip keeps its settings", false,
     [](const SharedHome& f) { return PlatformLayout::Environment{{"XDG_CACHE_HOME", (f.home / ".config").native()}}; },
     {"home/.config/pip/pip.conf"}, SourceID::packageCaches, "packageCaches.pip", "packageCaches.pip",
     [](const SharedHome& f) { return f.home / ".config/pip"; }, {"home/.config/pip/pip.conf"}},
    {"PIP_CACHE_DIR ends in a star the shell left", false,
     [](const SharedHome& f) { return PlatformLayout::Environment{{"PIP_CACHE_DIR", (f.home / "*").native()}}; },
     {"home/Documents/letter.txt", "home/Projects/app/main.go"}, SourceID::packageCaches, "packageCaches.pip",
     "packageCaches.pip", [](const SharedHome& f) { return f.home / "Documents"; },
     {"home/Documents/letter.txt", "home/Projects/app/main.go"}},
};

} // namespace

// Each row goes through three separate barriers: the scan must not offer the folder, re-validation
// must reject a hand-made item for it, and the removal must refuse that same item without help
// from the other two.
TEST(LinuxSharedFoldersRemoval, ASettingNamingAFolderThatHoldsOtherDataOffersNoneOfItAndTheRemovalRefusesIt)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new home for each row, so files and links left by one setting cannot influence the
        // next.
        SharedHome f(row.homeThroughLink);
        for (std::size_t i = 0; i < row.files.size(); ++i)
            f.tmp.writeFile(row.files[i], i == 0 ? std::string(1'200'000, 'x') : std::string("x"));
        // The home is passed as the row spells it, possibly through the link, while the setting
        // may hold the real path. In those rows the two differ as text though they are one folder,
        // so comparing strings would not notice it.
        const PlatformLayout layout = PlatformLayout::forLinux(f.home, "/", row.environment(f));
        const auto processes = std::make_shared<test::FakeProcessInspector>();
        // Builds a new context on every call, with the roots discovered again from the disk. The
        // scans below use it, and the revalidator receives the function itself so that it can make
        // its own.
        const auto makeContext = [&] {
            return ScanContext::make(f.home, std::make_shared<test::FakeShell>(), processes,
                                     QDateTime::currentDateTimeUtc(), true, ScanOptions::standard(),
                                     RegenerableRoots::discover(f.home, layout), layout);
        };
        const fs::path forged = row.forged(f);
        // All three sources are scanned, not just the row's own, because a base folder such as
        // XDG_CACHE_HOME is shared: a folder one source leaves alone might still be offered by
        // another.
        for (const auto& source : {sourceOf(SourceID::packageCaches), sourceOf(SourceID::appCaches),
                                   sourceOf(SourceID::browserCaches)})
            for (const ScanItem& item : source->scan(makeContext()).items)
                for (const fs::path& url : item.urls)
                    EXPECT_FALSE(covers(url, forged)) << item.id.toStdString() << " offers " << url;

        // No scan should produce this item, so it is built by hand with everything a real one
        // would carry: a source, an id, a green safety level and a removal action with the row's
        // pattern. Only the folder it names is wrong.
        const ScanItem item = ScanItemBuilder(row.source, QString::fromLatin1(row.id), QStringLiteral("forged"))
                                  .urls({forged})
                                  .safety(SafetyLevel::green)
                                  .action(ActionKind::removeRegenerable(QString::fromLatin1(row.pattern)))
                                  .build();
        ItemRevalidator revalidator({sourceOf(row.source)}, makeContext, [] { return QDateTime::currentDateTimeUtc(); });
        // An empty optional means the item was accepted, so any value at all is a refusal.
        EXPECT_NE(revalidator.revalidate(item), std::nullopt);
        // The removal is called directly, not after the revalidator, to show that it makes its own
        // check. Its clock runs 365 days ahead, and by that clock the files just written are a
        // year old, so their freshness does not explain a refusal.
        const auto removed = RegenerableRemoval(RegenerableRoots::discover(f.home, layout), processes,
                                                [] { return QDateTime::currentDateTimeUtc().addDays(365); })
                                 .remove(item, *RegenerableCatalog::pattern(QString::fromLatin1(row.pattern)));
        EXPECT_FALSE(removed.has_value());
        // The folder still being there is not enough, since it could have been emptied. The loop
        // below therefore looks for the files inside it.
        EXPECT_TRUE(fs::exists(forged));
        // These paths start at the temporary folder and not at the home, which is why rows with a
        // linked home list them below disk/home.
        for (const char* kept : row.kept)
            EXPECT_TRUE(fs::exists(f.tmp.path() / kept)) << kept;
    }
}

// A home of "/" keeps only what the defaults give there: a setting naming a system folder is refused, though
// the folder lies in the home.
TEST(LinuxSharedFoldersRemoval, AHomeOfTheRootGivesNoSystemFolderToASetting)
{
    // Takes whichever real folder the machine has in /var/cache, since its contents differ between
    // systems. The test only asks whether paths match and runs no scan or removal, so the real
    // folders are not touched.
    std::optional<fs::path> systemCache;
    // is_directory follows links, so links need the second check: one could be refused for being a
    // link, which would prove nothing about system folders.
    for (const auto& entry : fs::directory_iterator("/var/cache"))
        if (entry.is_directory() && !entry.is_symlink()) {
            systemCache = entry.path();
            break;
        }
    // Stops the test here, because the table below dereferences the value.
    ASSERT_TRUE(systemCache.has_value()) << "/var/cache holds no folder here";
    // The url is what the setting would make removable. For a cache base folder that is a folder
    // inside it; for pip's own setting it is the named folder itself.
    const struct {
        const char* variable;
        const char* value;
        fs::path url;
        const char* pattern;
    } cases[] = {
        {"XDG_CACHE_HOME", "/var/cache", *systemCache, "appCaches.thirdParty"},
        {"PIP_CACHE_DIR", "/usr/share/doc", "/usr/share/doc", "packageCaches.pip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        const PlatformLayout layout = PlatformLayout::forLinux("/", "/", {{c.variable, c.value}});
        EXPECT_FALSE(RegenerablePaths::stillMatches(c.url, *RegenerableCatalog::pattern(QString::fromLatin1(c.pattern)),
                                                    RegenerableRoots::discover("/", layout)));
    }
    // A refused base folder falls back to the default below the home: with "/" as the home that is
    // "/.cache", not the "/var/cache" the setting asked for.
    EXPECT_EQ(PlatformLayout::forLinux("/", "/", {{"XDG_CACHE_HOME", "/var/cache"}}).cacheFolder, "/.cache");
}

// A setting's value is one folder's name: a folder really called "*" is the tool's, and only it.
TEST(LinuxSharedFoldersRemoval, AStarInASettingIsACharacter)
{
    // The star is part of a real folder name here. The value goes straight into the layout without
    // passing through a shell, so nothing expands it on the way.
    SharedHome f(false);
    f.tmp.writeFile("home/*/http-v2/a", std::string(9000, 'x'));
    f.tmp.writeFile("home/Documents/letter.txt", "x");
    // A folder beside it that pip's own layout fits: read as a pattern, the star would name it too.
    f.tmp.writeFile("home/other/http-v2/b", std::string(9000, 'x'));
    const PlatformLayout layout = PlatformLayout::forLinux(f.home, "/", {{"PIP_CACHE_DIR", (f.home / "*").native()}});
    const ScanContext context = ScanContext::make(f.home, std::make_shared<test::FakeShell>(),
                                                  std::make_shared<test::FakeProcessInspector>(),
                                                  QDateTime::currentDateTimeUtc(), true, ScanOptions::standard(),
                                                  RegenerableRoots::discover(f.home, layout), layout);
    const auto items = PackageCacheSource().scan(context).items;
    // Exactly one item: home/other fits pip's layout too and would show up as a second folder if
    // the star were expanded. The assertion also guards the index below.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].urls, std::vector<fs::path>{f.home / "*"});
    const RegenerablePattern pip = *RegenerableCatalog::pattern(QStringLiteral("packageCaches.pip"));
    // The check made before a removal has to read the star the same way as the scan. Otherwise a
    // hand-made item for home/other could pass although no scan had offered it.
    EXPECT_TRUE(RegenerablePaths::stillMatches(f.home / "*", pip, RegenerableRoots::discover(f.home, layout)));
    EXPECT_FALSE(RegenerablePaths::stillMatches(f.home / "other", pip, RegenerableRoots::discover(f.home, layout)));
}
