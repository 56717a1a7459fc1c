// Each source over a Linux-shaped home: the folders tools keep where their own documentation puts them on
// Linux, with and without the base-folder and tool settings that move them.
#include "EverydayFixtures.h"

#include "model/RegenerableCatalog.h"
#include "registry/DefaultSources.h"
#include "scan/ScanRunner.h"
#include "rules/RegenerablePaths.h"
#include "files/PathRelations.h"
#include "sources/AndroidSource.h"
#include "sources/AppCachesSource.h"
#include "sources/BrowserCachesSource.h"
#include "sources/ClaudeCodeSource.h"
#include "sources/CodexSource.h"
#include "sources/LocalModelsSource.h"
#include "sources/LogsSource.h"
#include "sources/PackageCacheSource.h"
#include "sources/SystemDataSource.h"
#include "sources/XcodeSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

using Environment = PlatformLayout::Environment;

// `$HOME` and `$OUT` in a text stand for the home and for a folder beside it.
std::string expanded(std::string text, const fs::path& home, const fs::path& outside)
{
    // The search resumes behind the inserted folder, so a path that itself held the marker could
    // not be replaced without end. With the home at /t/home, `$HOME/a,$HOME/b` becomes
    // `/t/home/a,/t/home/b`, and `$HOME/..` becomes `/t/home/..`, left unnormalised for the scan
    // to judge.
    for (const auto& [marker, folder] : {std::pair{std::string("$HOME"), home}, std::pair{std::string("$OUT"), outside}})
        for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + folder.native().size()))
            text.replace(at, marker.size(), folder.native());
    // Text such as `${user.home}` or `${env.HOME}` comes through unchanged, because the brace
    // keeps it from matching `$HOME`. Maven's own properties therefore reach the settings file as
    // written.
    return text;
}

// Expands the values and keeps the variable names. The result is a new map, so the table's row
// keeps its markers.
Environment expanded(const Environment& environment, const fs::path& home, const fs::path& outside)
{
    Environment out;
    for (const auto& [name, value] : environment)
        out.emplace(name, expanded(value, home, outside));
    return out;
}

// One layout feeds both the discovered roots and the context, so the sources and the roots agree
// on where a setting moved a folder. The process inspector gets no table here, which is why tests
// about running browsers build their own context. The environment must already be expanded, since
// `$OUT` means nothing to the layout.
ScanContext linuxContext(const fs::path& home, const Environment& environment = {})
{
    const PlatformLayout layout = PlatformLayout::forLinux(home, "/", environment);
    return ScanContext::make(home, std::make_shared<FakeShell>(), std::make_shared<FakeProcessInspector>(), fixtureNow,
                             true, ScanOptions::standard(), RegenerableRoots::discover(home, layout), layout);
}

// The allocated blocks of every file below the locations, as the measurer counts them: folders' own
// blocks left out, links not followed.
std::int64_t allocatedBytes(const std::vector<fs::path>& urls)
{
    // Sums st_blocks, which Linux counts in units of 512 bytes whatever the file system's block
    // size. A 6000-byte file on 4096-byte blocks takes two of them, so st_blocks is 16 and the sum
    // grows by 8192, not 6000. Locations that overlap would be counted twice, so callers pass
    // separate ones.
    std::int64_t total = 0;
    auto add = [&](const fs::path& path) {
        struct stat st {};
        // A path that lstat cannot read adds nothing and raises no error. A mistyped location in a
        // table thus gives 0, which is why expectFound also asks for a size above zero.
        if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            total += std::int64_t(st.st_blocks) * 512;
    };
    for (const fs::path& url : urls) {
        add(url);
        // symlink_status looks at the location itself, so a link to a folder is counted as the
        // link and not walked. The recursive iterator likewise does not enter linked folders by
        // default.
        if (fs::is_directory(fs::symlink_status(url)))
            for (const auto& entry : fs::recursive_directory_iterator(url))
                add(entry.path());
    }
    return total;
}

// One row of a table: the files to write, the settings to scan with, and the item that should come
// out. An empty id means that the scan must return no items at all. The locations are compared in
// order, so they have to stand as the item lists them. The Maven settings come last with a
// default, so rows that need none can leave them out.
struct Place {
    const char* tool;
    std::vector<std::string> files; // written with some content, relative to the home, or to $OUT
    Environment environment;
    QString id;                     // the item expected, or empty: nothing expected
    std::vector<std::string> urls;  // expected, as the files
    std::string mavenSettings = {}; // ~/.m2/settings.xml, `$HOME` and `$OUT` standing as in the environment
};

// Turns a table path into a real one: `$OUT/npm/_cacache` lies in the folder beside the home,
// `.cache/pip` in the home. The five characters cut off are `$OUT/` with its slash. `$HOME` is not
// understood here, so files and locations in the home are written relative to it.
fs::path resolved(const std::string& path, const fs::path& home, const fs::path& outside)
{
    if (path.starts_with("$OUT/"))
        return outside / path.substr(5);
    return home / path;
}

// Lays out one case on disk. It does not apply the case's environment; the caller passes that to
// linuxContext on its own.
void writeAll(const Place& c, const fs::path& home, const fs::path& outside)
{
    if (!c.mavenSettings.empty()) {
        fs::create_directories(home / ".m2");
        // The markers are expanded first, because the file has to hold real absolute paths. The
        // stream is a temporary that closes at the end of the statement, so the whole text is in
        // the file before a scan reads it.
        std::ofstream(home / ".m2/settings.xml") << expanded(c.mavenSettings, home, outside);
    }
    for (const std::string& file : c.files) {
        const fs::path path = resolved(file, home, outside);
        fs::create_directories(path.parent_path());
        // Gives the file 6000 bytes to allocate, so that the measured size can be compared and is
        // above zero.
        std::ofstream(path) << std::string(6000, 'x');
    }
}

// Checks the one item the case names. Further items in the result are not looked at, except when
// the id is empty and none may exist. The expected size is worked out from the disk at this
// moment, so the files must still be as the scan saw them.
void expectFound(const ScanResult& result, const Place& c, const fs::path& home, const fs::path& outside)
{
    SCOPED_TRACE(c.tool);
    if (c.id.isEmpty()) {
        // The message is built when the check fails, and then the list holds at least one item, so
        // `front` is not called on an empty list.
        EXPECT_TRUE(result.items.empty()) << idsOf(result.items).front().toStdString();
        return;
    }
    const ScanItem* item = findItem(result.items, c.id);
    // A failed ASSERT leaves this helper and not the test, so the remaining cases of the table
    // still run. It also guards the uses of the pointer below.
    ASSERT_NE(item, nullptr) << c.id.toStdString();
    std::vector<fs::path> expected;
    for (const std::string& url : c.urls)
        expected.push_back(resolved(url, home, outside));
    // Compares whole lists: a missing location, an extra one or another order fails. This is how a
    // row with files in two places shows that one of them was left out of the item.
    EXPECT_EQ(item->urls, expected);
    EXPECT_EQ(item->size, allocatedBytes(expected));
    EXPECT_GT(item->size, 0);
}

// Each case over a fresh home beside a folder `$OUT`: its files written, the source scanned with its settings.
void expectEachFound(const std::vector<Place>& cases, const std::function<ScanResult(const ScanContext&)>& scan,
                     const std::function<Place(const Place&, const ScanResult&)>& expected = {})
{
    for (const Place& c : cases) {
        TempDir root;
        const fs::path home = root.makeDir("home");
        const fs::path outside = root.makeDir("out");
        writeAll(c, home, outside);
        // The settings are expanded here and not in the table, because the home and the folder
        // beside it get new paths for each case.
        const ScanResult result = scan(linuxContext(home, expanded(c.environment, home, outside)));
        // Without a callback the case is its own expectation. With one, the test may return a
        // changed copy once it has seen the result, as the logs test does for combined rows.
        expectFound(result, expected ? expected(c, result) : c, home, outside);
    }
}

} // namespace

TEST(LinuxToolPlaces, PackageCachesAreFoundWhereEachToolKeepsThemOnLinux)
{
    // Most tools have a row for the default place, and many a second one where a setting moves it.
    // The last rows turn this round: the default cache holds a file, but the setting names the
    // home, its parent, the root or a system folder. The expected result is then nothing, so a
    // refused setting must not lead back to the default place.
    const std::vector<Place> cases = {
        {"npm", {".npm/_cacache/index-v5/a"}, {}, "packageCaches.npm", {".npm/_cacache"}},
        {"npm moved", {"$OUT/npm/_cacache/content-v2/a"}, {{"npm_config_cache", "$OUT/npm"}}, "packageCaches.npm", {"$OUT/npm/_cacache"}},
        {"yarn 1", {".cache/yarn/v6/a"}, {}, "packageCaches.yarn", {".cache/yarn"}},
        {"yarn 1 and berry", {".cache/yarn/v6/a", ".yarn/berry/cache/b.zip"}, {}, "packageCaches.yarn",
         {".cache/yarn", ".yarn/berry/cache"}},
        {"yarn moved", {"$OUT/y/v6/npm-a-1.0.0-0a1b-integrity/node_modules/a/package.json"}, {{"YARN_CACHE_FOLDER", "$OUT/y"}}, "packageCaches.yarn", {"$OUT/y"}},
        {"pnpm", {".local/share/pnpm/store/v3/a", ".cache/pnpm/metadata/b"}, {}, "packageCaches.pnpm",
         {".local/share/pnpm/store", ".cache/pnpm"}},
        {"pnpm home", {".pnpmhome/store/v3/files/00/a"}, {{"PNPM_HOME", "$HOME/.pnpmhome"}}, "packageCaches.pnpm", {".pnpmhome/store"}},
        {"pnpm data", {"$OUT/data/pnpm/store/v3/a"}, {{"XDG_DATA_HOME", "$OUT/data"}}, "packageCaches.pnpm",
         {"$OUT/data/pnpm/store"}},
        {"pip", {".cache/pip/http-v2/a"}, {}, "packageCaches.pip", {".cache/pip"}},
        {"pip moved", {"$OUT/pip/wheels/a"}, {{"PIP_CACHE_DIR", "$OUT/pip"}}, "packageCaches.pip", {"$OUT/pip"}},
        {"pip in the cache base", {"$OUT/cache/pip/a"}, {{"XDG_CACHE_HOME", "$OUT/cache"}}, "packageCaches.pip",
         {"$OUT/cache/pip"}},
        {"uv", {".cache/uv/wheels-v1/a"}, {}, "packageCaches.uv", {".cache/uv"}},
        {"uv moved", {"$OUT/uv/archive-v0/a"}, {{"UV_CACHE_DIR", "$OUT/uv"}}, "packageCaches.uv", {"$OUT/uv"}},
        {"go build", {".cache/go-build/00/a"}, {}, "packageCaches.gobuild", {".cache/go-build"}},
        {"go build moved", {"$OUT/gocache/00/a"}, {{"GOCACHE", "$OUT/gocache"}}, "packageCaches.gobuild", {"$OUT/gocache"}},
        {"go modules", {"go/pkg/mod/cache/a"}, {}, "packageCaches.gomod", {"go/pkg/mod"}},
        {"go modules by GOPATH", {"$OUT/gopath/pkg/mod/cache/download/a"}, {{"GOPATH", "$OUT/gopath"}}, "packageCaches.gomod",
         {"$OUT/gopath/pkg/mod"}},
        {"go modules moved", {"$OUT/mod/cache/download/a"}, {{"GOMODCACHE", "$OUT/mod"}, {"GOPATH", "$OUT/gopath"}},
         "packageCaches.gomod", {"$OUT/mod"}},
        {"cargo", {".cargo/registry/cache/a"}, {}, "packageCaches.cargo", {".cargo/registry"}},
        {"cargo moved", {"$OUT/cargo/registry/cache/a"}, {{"CARGO_HOME", "$OUT/cargo"}}, "packageCaches.cargo",
         {"$OUT/cargo/registry"}},
        {"gradle", {".gradle/caches/a"}, {}, "packageCaches.gradle", {".gradle/caches"}},
        {"gradle moved", {"$OUT/gradle/caches/modules-2/files-2.1/a"}, {{"GRADLE_USER_HOME", "$OUT/gradle"}}, "packageCaches.gradle",
         {"$OUT/gradle/caches"}},
        {"maven", {".m2/repository/a"}, {}, "packageCaches.maven", {".m2/repository"}},
        {"bun", {".bun/install/cache/a"}, {}, "packageCaches.bun", {".bun/install/cache"}},
        {"bun moved", {"$OUT/bun/install/cache/is-number@7.0.0@@@1/a"}, {{"BUN_INSTALL", "$OUT/bun"}}, "packageCaches.bun",
         {"$OUT/bun/install/cache"}},
        {"conda", {"miniconda3/pkgs/a"}, {}, "packageCaches.conda.miniconda3", {"miniconda3/pkgs"}},
        {"Homebrew on Linux", {".cache/Homebrew/downloads/a"}, {}, "packageCaches.homebrew", {".cache/Homebrew"}},
        {"SwiftPM on Linux", {".cache/org.swift.swiftpm/repositories/a"}, {}, "packageCaches.swiftpm",
         {".cache/org.swift.swiftpm"}},
        // The Mac's places are not where these tools keep anything here.
        {"macOS places", {"Library/Caches/Yarn/a", "Library/Caches/pip/a", "Library/Caches/go-build/a",
                          "Library/pnpm/store/a", "Library/Caches/CocoaPods/a"}, {}, "", {}},
        // A setting that names the home, a folder holding it or a system folder offers nothing.
        {"pip in the home", {".cache/pip/a"}, {{"PIP_CACHE_DIR", "$HOME"}}, "", {}},
        {"go cache at the root", {".cache/go-build/a"}, {{"GOCACHE", "/"}}, "", {}},
        {"npm in a system folder", {".npm/_cacache/a"}, {{"npm_config_cache", "/usr/share"}}, "", {}},
        {"cargo above the home", {".cargo/registry/a"}, {{"CARGO_HOME", "$HOME/.."}}, "", {}},
    };
    // A new source is made for each case, so nothing it might keep from one home can reach the
    // next.
    expectEachFound(cases, [](const ScanContext& context) { return PackageCacheSource().scan(context); });
}

// conda's list of package folders and Maven's repository setting, in its options or its settings file.
TEST(LinuxToolPlaces, CondaAndMavenFollowTheirOwnSettings)
{
    // Builds a small settings.xml around one repository value. The text still goes through
    // writeAll, which replaces `$OUT`, while `${user.home}` is left for the scan itself to
    // resolve.
    const auto settings = [](const std::string& repository) {
        return "<?xml version=\"1.0\"?>\n<settings xmlns=\"http://maven.apache.org/SETTINGS/1.0.0\">\n"
               "  <localRepository>" + repository + "</localRepository>\n</settings>\n";
    };
    // The Maven rows fix an order of precedence: the repository named in MAVEN_OPTS, then the one
    // in settings.xml, then the folder below MAVEN_USER_HOME, then `.m2/repository`. In conda's
    // list each folder is judged alone. Of the six entries `/`, the home, a relative path,
    // `/usr/share`, `$OUT/pkgs` and the home's parent, the fifth is kept, with the spaces around
    // it removed.
    const std::vector<Place> cases = {
        {"conda folders", {"$OUT/pkgs1/numpy-1.26.0-py311h0.conda", "$OUT/pkgs2/zlib-1.3-h0.conda"}, {{"CONDA_PKGS_DIRS", "$OUT/pkgs1,$OUT/pkgs2"}},
         "packageCaches.conda.pkgsDirs", {"$OUT/pkgs1", "$OUT/pkgs2"}},
        {"conda folder in the home", {"condapkgs/zlib-1.3-h0.conda"}, {{"CONDA_PKGS_DIRS", "$HOME/condapkgs"}},
         "packageCaches.conda.pkgsDirs", {"condapkgs"}},
        {"conda: the safe folders of the list", {"$OUT/pkgs/zlib-1.3-h0.conda", ".cache/a"},
         {{"CONDA_PKGS_DIRS", "/, $HOME,relative/pkgs,/usr/share, $OUT/pkgs ,$HOME/.."}}, "packageCaches.conda.pkgsDirs",
         {"$OUT/pkgs"}},
        {"conda: nothing but dangerous folders", {".cache/a"}, {{"CONDA_PKGS_DIRS", "/,$HOME,/usr/lib,$HOME/.."}}, "", {}},
        {"conda: a catalogued folder is not offered twice", {"miniconda3/pkgs/zlib.conda"},
         {{"CONDA_PKGS_DIRS", "$HOME/miniconda3/pkgs"}}, "packageCaches.conda.miniconda3", {"miniconda3/pkgs"}},
        {"maven by its options", {"$OUT/m2/org/example/junit/1.0/junit-1.0.jar"}, {{"MAVEN_OPTS", "-Xmx1g -Dmaven.repo.local=$OUT/m2 -Dx=y"}},
         "packageCaches.maven", {"$OUT/m2"}},
        {"maven options before settings", {"$OUT/m2/org/example/junit/1.0/junit-1.0.jar", "$OUT/other/org/example/a/1.0/a-1.0.jar"},
         {{"MAVEN_OPTS", "-Dmaven.repo.local=$OUT/m2"}}, "packageCaches.maven", {"$OUT/m2"}, settings("$OUT/other")},
        {"maven by its settings", {"$OUT/repo/org/example/junit/1.0/junit-1.0.jar", ".m2/repository/a.jar"}, {}, "packageCaches.maven", {"$OUT/repo"},
         settings("$OUT/repo")},
        {"maven settings in the home", {"maven-repo/org/example/junit/1.0/junit-1.0.jar"}, {}, "packageCaches.maven", {"maven-repo"},
         settings("${user.home}/maven-repo")},
        {"maven settings without a repository", {".m2/repository/a.jar"}, {}, "packageCaches.maven", {".m2/repository"},
         "<settings><offline>true</offline></settings>"},
        // Maven's user home holds the repository when nothing else names one.
        {"maven user home", {"$OUT/mvn/repository/org/example/a/1.0/a-1.0.jar", ".m2/repository/b.jar"}, {{"MAVEN_USER_HOME", "$OUT/mvn"}},
         "packageCaches.maven", {"$OUT/mvn/repository"}},
        {"maven options before its user home", {"$OUT/m2/org/example/a/1.0/a-1.0.jar", "$OUT/mvn/repository/org/example/b/1.0/b-1.0.jar"},
         {{"MAVEN_USER_HOME", "$OUT/mvn"}, {"MAVEN_OPTS", "-Dmaven.repo.local=$OUT/m2"}}, "packageCaches.maven", {"$OUT/m2"}},
        {"maven settings before its user home", {"$OUT/repo/org/example/a/1.0/a-1.0.jar", "$OUT/mvn/repository/org/example/b/1.0/b-1.0.jar"},
         {{"MAVEN_USER_HOME", "$OUT/mvn"}}, "packageCaches.maven", {"$OUT/repo"}, settings("$OUT/repo")},
        {"maven user home naming the home", {".m2/repository/a.jar", "repository/b.jar"}, {{"MAVEN_USER_HOME", "$HOME"}}, "", {}},
        {"maven user home in a system folder", {".m2/repository/a.jar"}, {{"MAVEN_USER_HOME", "/usr"}}, "", {}},
        // Set to something not read here, or dangerous: no place at all, not the default one.
        {"maven quoted options", {".m2/repository/a.jar"}, {{"MAVEN_OPTS", "'-Dmaven.repo.local=$OUT/m2'"}}, "", {}},
        {"maven relative option", {".m2/repository/a.jar"}, {{"MAVEN_OPTS", "-Dmaven.repo.local=m2"}}, "", {}},
        {"maven option naming the home", {".m2/repository/a.jar"}, {{"MAVEN_OPTS", "-Dmaven.repo.local=$HOME"}}, "", {}},
        {"maven settings naming the root", {".m2/repository/a.jar"}, {}, "", {}, settings("/")},
        {"maven settings naming the home", {".m2/repository/a.jar"}, {}, "", {}, settings("${user.home}")},
        {"maven settings naming a system folder", {".m2/repository/a.jar"}, {}, "", {}, settings("/usr/share/maven-repo")},
        {"maven settings with another property", {".m2/repository/a.jar"}, {}, "", {}, settings("${env.HOME}/repo")},
        {"maven settings that are no XML", {".m2/repository/a.jar"}, {}, "", {}, "<settings><localRepository>"},
    };
    // Because expectFound compares the full list of locations, the row with files in both
    // `$OUT/repo` and `.m2/repository` also shows that the default repository is not added to
    // Maven's item once the settings name another.
    expectEachFound(cases, [](const ScanContext& context) { return PackageCacheSource().scan(context); });
}

// A repository or package folder reached through a link is not read.
TEST(LinuxToolPlaces, CondaAndMavenSettingsNamingALinkOfferNothing)
{
    // These cases have a loop of their own, because expectEachFound has no step for making a link
    // between writing the files and scanning.
    const struct {
        const char* name;
        Environment environment;
        std::string mavenSettings;
    } cases[] = {
        {"conda", {{"CONDA_PKGS_DIRS", "$OUT/link"}}, {}},
        {"maven options", {{"MAVEN_OPTS", "-Dmaven.repo.local=$OUT/link"}}, {}},
        {"maven settings", {}, "<settings><localRepository>$OUT/link</localRepository></settings>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const fs::path home = root.makeDir("home");
        const fs::path outside = root.makeDir("out");
        // The link leads to a real folder with a file in it, so the setting names something that
        // exists and holds bytes.
        fs::create_directories(outside / "real");
        std::ofstream(outside / "real/a.jar") << std::string(6000, 'x');
        fs::create_directory_symlink(outside / "real", outside / "link");
        // Carries just the settings text to writeAll, which writes no settings.xml when it is
        // empty. The environment goes to linuxContext separately below.
        Place place{c.name, {}, {}, "", {}, c.mavenSettings};
        writeAll(place, home, outside);
        const ScanResult result = PackageCacheSource().scan(linuxContext(home, expanded(c.environment, home, outside)));
        EXPECT_TRUE(result.items.empty());
        // The file behind the link must still be there after the scan.
        EXPECT_TRUE(fs::exists(outside / "real/a.jar"));
    }
}

// The coding agents' folders where their own settings put them, judged as every other tool's setting; Codex's
// cache, removed directly and of no known shape, is offered and removed neither there nor at its default place.
TEST(LinuxToolPlaces, CodingAgentsFollowTheirOwnSettings)
{
    // The source is given UTC explicitly, so the test does not pass it the time zone of the
    // machine it runs on.
    const auto claude = [](const ScanContext& context) { return ClaudeCodeSource(SourceID::claudeCode, true, QTimeZone::utc()).scan(context); };
    const auto codex = [](const ScanContext& context) { return CodexSource().scan(context); };
    // In the moved row both `$OUT/claude` and `.claude` hold a debug folder, and the item must
    // list the moved one alone. When the setting names the home, neither `.claude/debug` nor the
    // home's own `debug` folder may be offered.
    const std::vector<Place> claudeCases = {
        {"claude", {".claude/debug/a.txt"}, {}, "claudeCode.debug", {".claude/debug"}},
        {"claude moved", {"$OUT/claude/debug/a.txt", ".claude/debug/b.txt"}, {{"CLAUDE_CONFIG_DIR", "$OUT/claude"}},
         "claudeCode.debug", {"$OUT/claude/debug"}},
        {"claude moved in the home", {".config/claude/debug/a.txt"}, {{"CLAUDE_CONFIG_DIR", "$HOME/.config/claude"}},
         "claudeCode.debug", {".config/claude/debug"}},
        {"claude naming the home", {".claude/debug/a.txt", "debug/b.txt"}, {{"CLAUDE_CONFIG_DIR", "$HOME"}}, "", {}},
        {"claude in a system folder", {".claude/debug/a.txt"}, {{"CLAUDE_CONFIG_DIR", "/usr"}}, "", {}},
    };
    expectEachFound(claudeCases, claude);
    // With CODEX_HOME unset the default cache is offered. Once the variable names another folder,
    // both places are held back although both hold a file, so setting it must not make the scan
    // return to `.codex`.
    const std::vector<Place> codexCases = {
        {"codex", {".codex/cache/a"}, {}, "codex.cache", {".codex/cache"}},
        // No shape of Codex's cache is known, so a moved one is offered nowhere, as the removal check says.
        {"codex moved", {"$OUT/codex/cache/a", ".codex/cache/b"}, {{"CODEX_HOME", "$OUT/codex"}}, "", {}},
        {"codex naming the home", {".codex/cache/a", "cache/b"}, {{"CODEX_HOME", "$HOME"}}, "", {}},
        {"codex above the home", {".codex/cache/a"}, {{"CODEX_HOME", "$HOME/.."}}, "", {}},
    };
    expectEachFound(codexCases, codex);

    TempDir root;
    const fs::path home = root.makeDir("home");
    const fs::path outside = root.makeDir("out");
    root.writeFile("out/codex/cache/a", "x");
    root.writeFile("home/.codex/cache/a", "x");
    // The layout is built by hand, because the removal check below takes roots and not a scan
    // context.
    const PlatformLayout layout = PlatformLayout::forLinux(home, "/", {{"CODEX_HOME", (outside / "codex").native()}});
    const RegenerableRoots roots = RegenerableRoots::discover(home, layout);
    // The pattern is dereferenced unchecked, so the catalogue has to keep an entry with this id.
    const RegenerablePattern cache = *RegenerableCatalog::pattern(QStringLiteral("codex.cache"));
    // Both folders exist and are judged under the same moved setting. The removal check must
    // refuse the two of them, in step with the scan's row for a moved Codex; if the two disagreed,
    // a folder that the scan holds back could still pass as removable.
    EXPECT_FALSE(RegenerablePaths::stillMatches(outside / "codex/cache", cache, roots));
    EXPECT_FALSE(RegenerablePaths::stillMatches(home / ".codex/cache", cache, roots));
}

TEST(LinuxToolPlaces, BrowserCachesAreTheLinuxCacheFoldersWithTheirProfiles)
{
    // Chromium-style browsers give one item for the browser's cache folder, however many profiles
    // lie inside: Chrome's two profiles share the location `.cache/google-chrome`. Chromium's item
    // also takes in `chromium-headless` as a second location. Firefox gives an item per profile,
    // with the profile's folder name at the end of the id.
    const std::vector<Place> cases = {
        {"Chrome", {".cache/google-chrome/Default/Cache/Cache_Data/a", ".cache/google-chrome/Profile 1/Code Cache/b"}, {},
         "browserCaches.chrome", {".cache/google-chrome"}},
        {"Chromium", {".cache/chromium/Default/Cache/a"}, {}, "browserCaches.chromium", {".cache/chromium"}},
        {"Chromium headless", {".cache/chromium/Default/Cache/a", ".cache/chromium-headless/Default/b"}, {},
         "browserCaches.chromium", {".cache/chromium", ".cache/chromium-headless"}},
        {"Firefox", {".cache/mozilla/firefox/ab12.default-esr/cache2/a"}, {}, "browserCaches.firefox.ab12.default-esr",
         {".cache/mozilla/firefox/ab12.default-esr"}},
        {"Brave", {".cache/BraveSoftware/Brave-Browser/Default/Cache/a"}, {}, "browserCaches.brave",
         {".cache/BraveSoftware/Brave-Browser"}},
        {"Edge", {".cache/microsoft-edge/Default/Cache/a"}, {}, "browserCaches.edge", {".cache/microsoft-edge"}},
        {"Vivaldi", {".cache/vivaldi/Default/Cache/a"}, {}, "browserCaches.vivaldi", {".cache/vivaldi"}},
        {"Opera", {".cache/opera/Cache/a"}, {}, "browserCaches.opera", {".cache/opera"}},
        {"moved cache base", {"$OUT/c/chromium/Default/a"}, {{"XDG_CACHE_HOME", "$OUT/c"}}, "browserCaches.chromium",
         {"$OUT/c/chromium"}},
        // Android Studio's folder is not Chrome's, and the Mac's places hold nothing here.
        {"not Chrome", {".cache/Google/AndroidStudio2023.1/a", "Library/Caches/Google/Chrome/a"}, {}, "", {}},
    };
    expectEachFound(cases, [](const ScanContext& context) { return BrowserCachesSource().scan(context); });
}

// A browser is open when a process runs from its program folder on this platform; the Mac's bundle names
// mean nothing here.
TEST(LinuxToolPlaces, BrowserCachesLockWhileTheBrowsersLinuxProgramRuns)
{
    // An unset lock means that the item must be offered without a reason. The last row runs
    // another browser, which must leave Firefox's cache unlocked.
    const struct {
        const char* process;
        std::optional<QString> firefoxLock;
    } cases[] = {
        {"/usr/lib/firefox-esr/firefox-esr", QStringLiteral("Firefox is running. Close it to clean this up.")},
        {"/snap/firefox/4242/usr/lib/firefox/firefox", QStringLiteral("Firefox is running. Close it to clean this up.")},
        {"/home/u/Firefox.app/firefox", std::nullopt},
        {"/usr/lib/chromium/chromium", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.process);
        TempDir root;
        const fs::path home = root.makeDir("home");
        root.writeFile("home/.cache/mozilla/firefox/ab12.default-esr/cache2/a", std::string(6000, 'x'));
        // linuxContext makes an inspector of its own without processes, so this test builds the
        // context itself to put one process in the table.
        auto processes = std::make_shared<FakeProcessInspector>();
        processes->setProcessTable({{7, c.process}});
        const PlatformLayout layout = PlatformLayout::forLinux(home);
        const ScanContext context = ScanContext::make(home, std::make_shared<FakeShell>(), processes, fixtureNow, true,
                                                      ScanOptions::standard(), RegenerableRoots::discover(home, layout), layout);
        const ScanResult result = BrowserCachesSource().scan(context);
        const ScanItem* firefox = findItem(result.items, "browserCaches.firefox.ab12.default-esr");
        // In a test body a failed ASSERT ends the whole test, so the processes after this one
        // would not be tried.
        ASSERT_NE(firefox, nullptr);
        // Compares two optionals, so a lock where none is expected fails just as a missing or
        // differently worded one does.
        EXPECT_EQ(firefox->lockReason, c.firefoxLock);
    }
}

TEST(LinuxToolPlaces, AppCachesAreTheCacheFolderAndSandboxedAppsLessWhatOtherSourcesOwn)
{
    TempDir root;
    const fs::path home = root.makeDir("home");
    // With 1,200,000 bytes a cache gets a row of its own. One-byte caches in the cache folder are
    // combined into `appCaches.small`, as the registry test further down shows, and the ids
    // expected here could not be told apart then.
    const std::string big(1'200'000, 'x');
    for (const char* file : {".cache/someapp/a", ".cache/thumbnails/normal/b.png", ".cache/mesa_shader_cache/c",
                             ".var/app/org.example.App/cache/d", "snap/someapp/123/.cache/e", "snap/someapp/common/.cache/f",
                             // owned by other sources
                             ".cache/pip/a", ".cache/google-chrome/a", ".cache/mozilla/firefox/p/a", ".cache/JetBrains/x/a",
                             ".cache/Google/AndroidStudio/a", ".cache/huggingface/hub/a", ".cache/go-build/a",
                             ".cache/yarn/a", ".cache/pnpm/a", ".cache/uv/a", ".cache/chromium/a"})
        root.writeFile(fs::path("home") / file, big);
    // Stands in the snap folder beside `123` and `common`. Those two get rows below, and no row is
    // expected for `current`.
    fs::create_directory_symlink(home / ".cache/someapp", home / "snap/someapp/current");

    const ScanResult result = AppCachesSource().scan(linuxContext(home));
    // The whole list is compared, which is what tests ownership. Of the 17 files written, 11 lie
    // in folders of other sources, and a row for one of them would fail here. The remaining six
    // are the six ids listed.
    EXPECT_EQ(idsOf(result.items),
              (std::vector<QString>{"appCaches.container.org.example.App", "appCaches.container.someapp (123)",
                                    "appCaches.container.someapp (common)", "appCaches.mesa_shader_cache",
                                    "appCaches.someapp", "appCaches.thumbnails"}));
    // The id is built from the place: a Flatpak app gives its folder name, while a snap adds the
    // folder below it in brackets, so `snap/someapp/common/.cache` becomes `someapp (common)` and
    // does not clash with revision `123`.
    for (const auto& [id, url] : {std::pair{"appCaches.someapp", ".cache/someapp"},
                                  std::pair{"appCaches.container.org.example.App", ".var/app/org.example.App/cache"},
                                  std::pair{"appCaches.container.someapp (common)", "snap/someapp/common/.cache"}}) {
        const ScanItem* item = findItem(result.items, id);
        ASSERT_NE(item, nullptr) << id;
        EXPECT_EQ(item->urls, std::vector<fs::path>{home / url});
        EXPECT_EQ(item->size, allocatedBytes({home / url}));
    }
}

TEST(LinuxToolPlaces, LogsAreTheAppsLogFoldersInTheStateFolderAndNpmsLogs)
{
    // In a state folder the logs are picked out of the app's other files. For `other`, the `log`
    // folder and the file `other.log` become locations, in that order, while `history` is left
    // out. An app whose state holds no logs gives no item.
    const std::vector<Place> cases = {
        {"state logs folder", {".local/state/someapp/logs/a.log"}, {}, "logs.someapp", {".local/state/someapp/logs"}},
        {"state log files", {".local/state/other/other.log", ".local/state/other/log/b", ".local/state/other/history"},
         {}, "logs.other", {".local/state/other/log", ".local/state/other/other.log"}},
        {"npm", {".npm/_logs/2024-debug-0.log"}, {}, "logs.npm", {".npm/_logs"}},
        {"npm moved", {"$OUT/npm/_logs/a.log"}, {{"npm_config_cache", "$OUT/npm"}}, "logs.npm", {"$OUT/npm/_logs"}},
        {"moved state", {"$OUT/state/app/logs/a"}, {{"XDG_STATE_HOME", "$OUT/state"}}, "logs.app", {"$OUT/state/app/logs"}},
        // State that is no log stays, and the Mac's folder means nothing here.
        {"no logs", {".local/state/wireplumber/default-nodes", "Library/Logs/a.log"}, {}, "", {}},
    };
    expectEachFound(cases, [](const ScanContext& context) { return LogsSource().scan(context); },
                    [](const Place& c, const ScanResult& result) {
                        // Small logs are combined into one item: found there.
                        Place expected = c;
                        // Changes the id and nothing else, so the combined row must still hold
                        // exactly this case's locations and size. A case that expects nothing
                        // keeps its empty id and goes on demanding an empty result. If neither row
                        // exists, the lookup of `logs.small` fails in expectFound.
                        if (!c.id.isEmpty() && !findItem(result.items, c.id))
                            expected.id = "logs.small";
                        return expected;
                    });
}

TEST(LinuxToolPlaces, SystemDataCountsTheDesktopTrashWithItsInfoFiles)
{
    TempDir root;
    const fs::path home = root.makeDir("home");
    root.writeFile("home/.local/share/Trash/files/report.pdf", std::string(9000, 'x'));
    root.writeFile("home/.local/share/Trash/info/report.pdf.trashinfo",
                   "[Trash Info]\nPath=/home/u/report.pdf\nDeletionDate=2024-05-01T10:00:00\n");
    // The Mac's trash folder, filled with as many bytes as the report. Counting it would add a
    // second location and raise the size, and either would fail the checks below.
    root.writeFile("home/.Trash/old", std::string(9000, 'x'));
    const ScanResult result = SystemDataSource().scan(linuxContext(home));
    const ScanItem* trash = findItem(result.items, "systemData.trash");
    ASSERT_NE(trash, nullptr);
    EXPECT_EQ(trash->urls, std::vector<fs::path>{home / ".local/share/Trash"});
    // The sum covers both the deleted file and its info file, since both lie below the Trash
    // folder.
    EXPECT_EQ(trash->size, allocatedBytes({home / ".local/share/Trash"}));
}

// The counterpart of the Mac's Application Support is the data and the configuration folder, wherever the
// base-folder settings put them; the desktop's Trash in the data folder is the trash row's alone, so the
// row stands for the data folder's other files and folders.
TEST(LinuxToolPlaces, SystemDataApplicationSupportIsTheDataAndConfigurationFoldersLessTheTrash)
{
    // Added to the data folder of each case below, so that every one has a Trash that must stay
    // out of the application support row.
    const std::vector<std::string> trashFiles = {"Trash/files/report.pdf", "Trash/info/report.pdf.trashinfo",
                                                 "Trash/expunged/old/a"};
    // `data` says where the Trash goes, in the same notation as the files. In the third case the
    // configuration folder lies inside the data folder and must be listed once, not as a folder of
    // both. In the last, a folder named Trash inside an app's own folder is ordinary data, so the
    // app's folder is listed whole.
    const struct {
        const char* name;
        Environment environment;
        std::string data;                  // the data folder, as the files
        std::vector<std::string> files;    // beside those in the data folder's Trash
        std::vector<std::string> expected; // the row's folders and files
    } cases[] = {
        {"base folders unset", {}, ".local/share",
         {".local/share/app/db", ".local/share/recently-used.xbel", ".local/share/.hidden/x", ".config/app/settings.ini",
          ".config/Code/Cache/a"},
         {".config", ".local/share/.hidden", ".local/share/app", ".local/share/recently-used.xbel"}},
        {"base folders moved", {{"XDG_DATA_HOME", "$OUT/data"}, {"XDG_CONFIG_HOME", "$OUT/config"}}, "$OUT/data",
         {"$OUT/data/app/db", "$OUT/config/app/settings.ini", ".local/share/not-here", ".config/not-here"},
         {"$OUT/config", "$OUT/data/app"}},
        {"the configuration folder inside the data folder", {{"XDG_CONFIG_HOME", "$HOME/.local/share/config"}},
         ".local/share", {".local/share/app/db", ".local/share/config/app/settings.ini"},
         {".local/share/app", ".local/share/config"}},
        {"a Trash of an app's own", {}, ".local/share", {".local/share/app/Trash/kept", ".config/app/settings.ini"},
         {".config", ".local/share/app"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const fs::path home = root.makeDir("home");
        const fs::path outside = root.makeDir("out");
        std::vector<std::string> files = c.files;
        // Joined before the path is resolved, so `$OUT/data` gives
        // `$OUT/data/Trash/files/report.pdf`, which still begins with the marker that resolved
        // looks for.
        for (const std::string& file : trashFiles)
            files.push_back(c.data + "/" + file);
        // The environment is left empty here because writeAll does not use it; the scan below gets
        // it expanded.
        writeAll(Place{c.name, files, {}, {}, {}}, home, outside);
        // A link in the data folder is not followed.
        fs::create_directory_symlink(root.path(), resolved(c.data + "/link", home, outside));
        const ScanResult result = SystemDataSource().scan(linuxContext(home, expanded(c.environment, home, outside)));

        const fs::path trashFolder = resolved(c.data + "/Trash", home, outside);
        const ScanItem* trash = findItem(result.items, "systemData.trash");
        // Checked first and on its own: the trash row must hold the Trash folder whole, including
        // `expunged`, whatever the support row does.
        ASSERT_NE(trash, nullptr);
        EXPECT_EQ(trash->urls, std::vector<fs::path>{trashFolder});
        EXPECT_EQ(trash->size, allocatedBytes({trashFolder}));

        const ScanItem* support = findItem(result.items, "systemData.appSupport");
        ASSERT_NE(support, nullptr);
        // The configuration folder is expected as one location, but the data folder as its single
        // children, since listing it whole would take in the Trash. The link made above is not
        // among them; it leads to the root of the temporary folder, so following it would count
        // everything written here.
        std::vector<fs::path> expected;
        for (const std::string& path : c.expected)
            expected.push_back(resolved(path, home, outside));
        std::vector<fs::path> urls = support->urls;
        // The result is sorted before it is compared, so the row may list its locations in another
        // order. The table's lists are not sorted here and must already be in path order:
        // `.config` before `.local`, and `.hidden` before `app`.
        std::sort(urls.begin(), urls.end());
        EXPECT_EQ(urls, expected);
        EXPECT_EQ(support->size, allocatedBytes(expected));
        EXPECT_GT(support->size, 0);
        EXPECT_EQ(support->action, ActionKind::showOnly());
        // The trash has its own row, so a location shared with this one would show the same bytes
        // twice.
        for (const fs::path& url : support->urls)
            EXPECT_FALSE(pathsOverlap(url, trashFolder)) << url;
        // Leaving out the link and the Trash must not mark the scan as incomplete.
        EXPECT_FALSE(result.partial);
    }
}

TEST(LinuxToolPlaces, SystemDataApplicationSupportReachedThroughALinkOrTheHomeIsNotCounted)
{
    TempDir root;
    const fs::path home = root.makeDir("home");
    root.writeFile("out/real/app/settings.ini", std::string(6000, 'x'));
    fs::create_directory_symlink(root / "out/real", root / "out/config");
    root.writeFile("home/.local/share/app/db", std::string(6000, 'x'));
    // The default configuration folder is filled too, and yet it is missing from the expected
    // locations. A configuration setting that names a link is therefore not replaced by `.config`,
    // whereas the data setting that names the home does give way to `.local/share`.
    root.writeFile("home/.config/app/settings.ini", std::string(6000, 'x'));
    // A configuration folder reached through a link is not followed; a data folder naming the home is
    // ignored, so the default stands.
    const ScanResult result = SystemDataSource().scan(
        linuxContext(home, {{"XDG_CONFIG_HOME", (root / "out/config").native()}, {"XDG_DATA_HOME", home.native()}}));
    const ScanItem* support = findItem(result.items, "systemData.appSupport");
    ASSERT_NE(support, nullptr);
    // The data folder has no Trash in this test, so it is listed whole and not as its children.
    EXPECT_EQ(support->urls, std::vector<fs::path>{home / ".local/share"});
    EXPECT_EQ(support->size, allocatedBytes({home / ".local/share"}));
}

TEST(LinuxToolPlaces, TheRegistrysEverydaySourcesReadALinuxShapedHome)
{
    TempDir root;
    const fs::path home = root.makeDir("home");
    // Two million bytes, enough for a row of its own; the one-byte cache written next goes into
    // the combined row.
    root.writeFile("home/.cache/com.example.App/cache.db", std::string(2'000'000, 'x'));
    root.writeFile("home/.cache/tiny/cache", "x");
    root.writeFile("home/.var/app/com.example.Notes/cache/thumbs", "x");
    root.writeFile("home/.cache/mozilla/firefox/x1.default-release/cache2/entry", "x");
    root.writeFile("home/.cache/chromium/Default/Cache/entry", "x");
    root.writeFile("home/.local/state/app/logs/app.log", "x");
    root.writeFile("home/.local/share/Trash/files/old.txt", "x");
    root.writeFile("home/.local/share/Trash/info/old.txt.trashinfo", "[Trash Info]\n");
    // The Mac's places hold nothing here.
    root.writeFile("home/Library/Caches/com.example.Mac/cache", "x");
    root.writeFile("home/Library/Logs/mac.log", "x");

    auto processes = std::make_shared<FakeProcessInspector>();
    // A Linux program path, as the browser source matches the program folder of this platform. It
    // is what gives the Firefox item its lock reason below.
    processes->setProcessTable({{11, "/usr/lib/firefox-esr/firefox-esr"}});
    const PlatformLayout layout = PlatformLayout::forLinux(home);
    // The roots are discovered from the same layout that is put into the context on the next line.
    // Both steps are needed, since contextFor is not given the layout and the sources would
    // otherwise read another one than the roots were made for.
    ScanContext context = contextFor(home, processes, std::make_shared<FakeShell>(), RegenerableRoots::discover(home, layout));
    context.layout = layout;
    // The runner is a temporary, which lives until the scan has returned its report. No callback
    // is passed, as the checks need the finished report alone.
    const ScanReport report = ScanRunner(DefaultSources::make([](const auto&) { return false; })).scan(context);

    auto idsFor = [&](SourceID source) {
        const auto it = report.results.find(source);
        return it == report.results.end() ? std::vector<QString>{} : idsOf(it->second.items);
    };
    // The Notes cache has one byte and still gets its own row, so the combining of small caches
    // applies to the cache folder and not to sandboxed apps. The list is compared whole, so a row
    // for the Mac's `com.example.Mac` would fail it.
    EXPECT_EQ(idsFor(SourceID::appCaches), (std::vector<QString>{"appCaches.com.example.App",
                                                                 "appCaches.container.com.example.Notes",
                                                                 "appCaches.small"}));
    EXPECT_EQ(idsFor(SourceID::browserCaches),
              (std::vector<QString>{"browserCaches.chromium", "browserCaches.firefox.x1.default-release"}));
    // The pointer refers to an item inside the report, which therefore has to outlive the checks
    // on it.
    const ScanItem* firefox = findItem(report.results.at(SourceID::browserCaches).items,
                                       "browserCaches.firefox.x1.default-release");
    ASSERT_NE(firefox, nullptr);
    EXPECT_EQ(firefox->lockReason, "Firefox is running. Close it to clean this up.");
    EXPECT_EQ(idsFor(SourceID::logs), (std::vector<QString>{"logs.small"}));
    EXPECT_EQ(idsFor(SourceID::systemData), (std::vector<QString>{"systemData.trash"}));
    // `at` throws when a source is missing from the report, so this also makes sure that all four
    // have answered.
    for (SourceID id : {SourceID::appCaches, SourceID::browserCaches, SourceID::logs, SourceID::systemData})
        EXPECT_FALSE(report.results.at(id).partial) << rawValue(id).toStdString();
}

TEST(LinuxToolPlaces, ModelsAndAndroidAreReadWhereTheirToolsKeepThemOnLinuxAndXcodeNowhere)
{
    // Each case carries its own scan function, so one table can drive three different sources. It
    // names a prefix and not a full id, and a folder and not an exact location, so it checks where
    // the item was found and leaves its precise naming open.
    struct Case {
        const char* tool;
        std::vector<std::string> files;
        Environment environment;
        std::function<ScanResult(const ScanContext&)> scan;
        QString idPrefix;         // of the item expected; empty: nothing expected
        std::string urlInside;    // the folder an expected item's first location lies in
    };
    const auto models = [](const ScanContext& c) { return LocalModelsSource().scan(c); };
    const auto android = [](const ScanContext& c) { return AndroidSource().scan(c); };
    const auto xcode = [](const ScanContext& c) { return XcodeSource().scan(c); };
    // The moved rows write nothing in the default places, so an item can come from the folder that
    // the setting names and from nowhere else in the fixture. The last two rows fill the Mac's SDK
    // and DerivedData folders, and a Linux layout must make nothing of them.
    const std::vector<Case> cases = {
        {"Hugging Face", {".cache/huggingface/hub/models--org--m/blobs/a"}, {}, models, "localModels.huggingface.",
         ".cache/huggingface/hub"},
        {"Hugging Face by HF_HOME", {"$OUT/hf/hub/models--org--m/blobs/a"}, {{"HF_HOME", "$OUT/hf"}}, models,
         "localModels.huggingface.", "$OUT/hf/hub"},
        {"Hugging Face in the cache base", {"$OUT/c/huggingface/hub/models--org--m/blobs/a"},
         {{"XDG_CACHE_HOME", "$OUT/c"}}, models, "localModels.huggingface.", "$OUT/c/huggingface/hub"},
        {"whisper", {".cache/whisper/base.pt"}, {}, models, "localModels.whisper.", ".cache/whisper"},
        {"Android SDK images", {"Android/Sdk/system-images/android-34/google_apis/x86_64/system.img"}, {}, android,
         "android.image.", "Android/Sdk/system-images"},
        {"Android SDK by ANDROID_HOME", {"$OUT/sdk/system-images/android-34/default/x86_64/system.img"},
         {{"ANDROID_HOME", "$OUT/sdk"}}, android, "android.image.", "$OUT/sdk/system-images"},
        {"the Mac's SDK", {"Library/Android/sdk/system-images/android-34/default/arm64-v8a/system.img"}, {}, android, "",
         ""},
        {"Xcode", {"Library/Developer/Xcode/DerivedData/App-abcdefghijklmnopqrstuvwxyzab/Build/a",
                   "Library/Developer/Xcode/DerivedData/ModuleCache.noindex/a"}, {}, xcode, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        TempDir root;
        const fs::path home = root.makeDir("home");
        const fs::path outside = root.makeDir("out");
        writeAll(Place{c.tool, c.files, {}, {}, {}}, home, outside);
        const ScanResult result = c.scan(linuxContext(home, expanded(c.environment, home, outside)));
        // Leaves the loop body before the first item is used, which would not exist here.
        if (c.idPrefix.isEmpty()) {
            EXPECT_TRUE(result.items.empty());
            continue;
        }
        // One item exactly, so a place reached both by its default and by its setting may not come
        // out twice. Being an ASSERT, it also keeps the index below within the list.
        ASSERT_EQ(result.items.size(), 1u);
        EXPECT_TRUE(result.items[0].id.startsWith(c.idPrefix)) << result.items[0].id.toStdString();
        // Needed before `front`, which must not be called on an empty list.
        ASSERT_FALSE(result.items[0].urls.empty());
        EXPECT_TRUE(pathIsInside(result.items[0].urls.front(), resolved(c.urlInside, home, outside)))
            << result.items[0].urls.front();
    }
}

TEST(LinuxToolPlaces, ExplanationsNameTheLinuxPlaces)
{
    TempDir root;
    const fs::path home = root.makeDir("home");
    // Large enough for a row of its own, because the explanation is read from `appCaches.someapp`
    // and not from the combined row. The same goes for the log file below; the sandboxed app gets
    // its row with a single byte.
    root.writeFile("home/.cache/someapp/a", std::string(1'200'000, 'x'));
    root.writeFile("home/.var/app/org.example.App/cache/b", "x");
    root.writeFile("home/.local/state/someapp/logs/a.log", std::string(1'200'000, 'x'));
    // The same context serves all three sources.
    const ScanContext context = linuxContext(home);
    const ScanResult caches = AppCachesSource().scan(context);
    const ScanItem* app = findItem(caches.items, "appCaches.someapp");
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->explanation.what, "Temporary files that an app keeps in your ~/.cache folder.");
    const ScanItem* sandboxed = findItem(caches.items, "appCaches.container.org.example.App");
    ASSERT_NE(sandboxed, nullptr);
    EXPECT_EQ(sandboxed->explanation.what, "Temporary files that a Flatpak or Snap app keeps in its own cache folder.");
    const ScanResult logs = LogsSource().scan(context);
    const ScanItem* log = findItem(logs.items, "logs.someapp");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->title, "someapp");
    EXPECT_EQ(log->explanation.what,
              "Log files that an app or a tool writes to a logs folder of its own, such as one in ~/.local/state.");
    // Written after the context was made and before the scan that needs it. This works because the
    // source reads the folders when it scans, so the order of these two lines must stay.
    root.writeFile("home/.config/app/settings.ini", "x");
    const ScanResult systemData = SystemDataSource().scan(context);
    const ScanItem* support = findItem(systemData.items, "systemData.appSupport");
    ASSERT_NE(support, nullptr);
    EXPECT_EQ(support->explanation.what,
              "Settings, databases and downloaded content that apps keep in your ~/.config and ~/.local/share folders.");
    // The four pointers refer to items inside `caches`, `logs` and `systemData`, so those results
    // must stay alive up to here. The check guards against wording meant for the Mac, whose
    // folders lie in Library, turning up in the text for Linux.
    for (const ScanItem* item : {app, sandboxed, log, support})
        EXPECT_FALSE(item->explanation.what.contains("Library")) << item->id.toStdString();
}
