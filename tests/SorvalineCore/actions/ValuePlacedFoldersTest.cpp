// A folder that a value from the environment placed (a moved base folder, a tool's setting) is an item only
// while it holds nothing but its tool's data: a real git repository at any depth, the home's ordinary
// folders as the desktop names them, a project's files, a folder or file the tool does not write there, a
// folder owned by another user or a home of "/" make the scan offer none of it, and the re-validation and
// the removal refuse the item as it was once offered, leaving everything in place. A tool's own data,
// project files in its unpacked packages included, is still offered.
#include "actions/ItemRevalidator.h"
#include "actions/RegenerableRemoval.h"
#include "model/RegenerableCatalog.h"
#include "rules/RegenerablePaths.h"
#include "scan/ScanContext.h"
#include "scan/ScanItemBuilder.h"
#include "sources/AppCachesSource.h"
#include "sources/ClaudeCodeSource.h"
#include "sources/CodexSource.h"
#include "sources/LocalModelsSource.h"
#include "sources/LogsSource.h"
#include "sources/PackageCacheSource.h"
#include "system/ProcessShellRunner.h"

#include "FakeProcessInspector.h"
#include "FakeShell.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

using namespace sorvaline;
namespace fs = std::filesystem;

namespace {

// A fresh temporary tree with a home and, beside it, a folder outside the home. The order of the
// fields matters: tmp must be built first because the other two are made in it.
struct Home {
    test::TempDir tmp;
    fs::path home = tmp.makeDir("home");
    fs::path out = tmp.makeDir("out");

    // A real work tree, made by git.
    void repository(const fs::path& folder) const
    {
        fs::create_directories(folder);
        // Git itself makes the repository, so detection is tested against what git really writes.
        // An ASSERT that fails here marks the test as failed but leaves only this helper, not the
        // calling test.
        const auto outcome = ProcessShellRunner::standard().run(
            QStringLiteral("/usr/bin/git"), {QStringLiteral("init"), QStringLiteral("-q"), QString::fromStdString(folder.native())});
        ASSERT_TRUE(outcome && outcome->status == 0) << "git init " << folder;
        ASSERT_TRUE(fs::is_directory(folder / ".git"));
        // writeFile takes paths below the temporary folder, so the absolute path is turned into a
        // relative one first.
        tmp.writeFile(fs::relative(folder / "README.md", tmp.path()), "hello\n");
    }
    // Paths start at the temporary folder and not at the home, which is why the rows write
    // "home/..." or "out/...".
    void write(const std::string& relative, std::size_t bytes = 1) const { tmp.writeFile(relative, std::string(bytes, 'x')); }
};

// Makes a new source per call. The default branch serves packageCaches and would also serve an id
// not listed here, so a new kind of source needs its own case.
std::shared_ptr<const ScanSource> sourceOf(SourceID id)
{
    switch (id) {
    case SourceID::appCaches: return std::make_shared<AppCachesSource>();
    case SourceID::logs: return std::make_shared<LogsSource>();
    case SourceID::claudeCode: return std::make_shared<ClaudeCodeSource>(SourceID::claudeCode, true, QTimeZone::utc());
    case SourceID::codex: return std::make_shared<CodexSource>();
    case SourceID::localModels: return std::make_shared<LocalModelsSource>();
    default: return std::make_shared<PackageCacheSource>();
    }
}

// True when offering url would take path along: url is path itself or a folder above it. For url
// home/code and path home/code/app the relative path is "app", so true; the other way round it is
// "..", so false. Equal paths give ".", which counts as covered.
bool covers(const fs::path& url, const fs::path& path)
{
    // Both sides are resolved first so that a symlink or a differently spelled path cannot hide an
    // overlap. The weak form also accepts paths that do not exist.
    const auto relative = fs::weakly_canonical(path).lexically_relative(fs::weakly_canonical(url));
    return !relative.empty() && *relative.begin() != "..";
}

// The roots are discovered from the same home and layout that the context carries, so the scan and
// its path rules see the same environment value. The fake shell keeps a scan from running real
// tools.
ScanContext contextFor(const fs::path& home, const PlatformLayout& layout,
                       const std::shared_ptr<test::FakeProcessInspector>& processes)
{
    return ScanContext::make(home, std::make_shared<test::FakeShell>(), processes, QDateTime::currentDateTimeUtc(), true,
                             ScanOptions::standard(), RegenerableRoots::discover(home, layout), layout);
}

// One case: content on disk, the environment value pointing at it, and the item an earlier scan
// could have offered. make must run before forged is used, since it creates the folder that forged
// names.
struct Row {
    const char* name;
    // Writes the folder's content (real repositories included) and gives the environment.
    std::function<PlatformLayout::Environment(const Home&)> make;
    // The source that the forged item belongs to and that the revalidator asks again.
    SourceID source;
    const char* id;
    // The removal pattern of the item as once offered; null for an item another action removes.
    const char* pattern;
    std::function<fs::path(const Home&)> forged;
    // Below the temporary folder: what must stay.
    std::vector<const char*> kept;
    // Has a default so that rows which run as any user can leave it out.
    bool needsRoot = false;
};

// Cases that must be refused. make has to create the forged path, because the test asserts that it
// exists before it trusts a refusal. Entries in kept are checked after the removal attempt.
const Row refused[] = {
    {"XDG_CACHE_HOME names a folder of work trees",
     [](const Home& f) {
         // With the cache base moved to code, the work tree code/app sits exactly where an
         // application's cache folder would.
         f.repository(f.home / "code/app");
         f.repository(f.home / "code/lib");
         f.write("home/code/app/src/main.c", 1'200'000);
         return PlatformLayout::Environment{{"XDG_CACHE_HOME", (f.home / "code").native()}};
     },
     SourceID::appCaches, "appCaches.app", "appCaches.thirdParty", [](const Home& f) { return f.home / "code/app"; },
     {"home/code/app/src/main.c", "home/code/app/.git/HEAD"}},
    {"XDG_CACHE_HOME names a folder whose app folder holds a work tree deep inside",
     [](const Home& f) {
         // The fontconfig data makes the base look like a genuine cache. The repository lies three
         // levels below tool, so a look at the top of the folder alone would miss it.
         f.write("home/xc/fontconfig/cache-1", 1'200'000);
         f.repository(f.home / "xc/tool/checkouts/deep/repo");
         f.write("home/xc/tool/data.bin", 1'200'000);
         return PlatformLayout::Environment{{"XDG_CACHE_HOME", (f.home / "xc").native()}};
     },
     SourceID::appCaches, "appCaches.tool", "appCaches.thirdParty", [](const Home& f) { return f.home / "xc/tool"; },
     {"home/xc/tool/checkouts/deep/repo/.git/HEAD"}},
    {"XDG_CACHE_HOME names a folder whose app folder holds a project",
     [](const Home& f) {
         // No repository here: the package.json of a project has to be enough for a refusal.
         f.write("home/xc/site/package.json", 10);
         f.write("home/xc/site/index.js", 1'200'000);
         return PlatformLayout::Environment{{"XDG_CACHE_HOME", (f.home / "xc").native()}};
     },
     SourceID::appCaches, "appCaches.site", "appCaches.thirdParty", [](const Home& f) { return f.home / "xc/site"; },
     {"home/xc/site/package.json"}},
    {"XDG_STATE_HOME names a folder where an app's logs folder holds a work tree",
     [](const Home& f) {
         // The path has the form of an application's logs folder below the state base, so only
         // what lies inside gives it away.
         f.repository(f.home / "xs/app/logs/project");
         f.write("home/xs/app/logs/project/run.txt", 20'000);
         return PlatformLayout::Environment{{"XDG_STATE_HOME", (f.home / "xs").native()}};
     },
     SourceID::logs, "logs.user", "logs.user", [](const Home& f) { return f.home / "xs/app/logs"; },
     {"home/xs/app/logs/project/.git/HEAD"}},
    {"XDG_CACHE_HOME names the documents folder a German desktop names",
     [](const Home& f) {
         // Dokumente is known as the documents folder only through this file, so it must be in
         // place before the layout is built from the environment.
         f.tmp.writeFile("home/.config/user-dirs.dirs",
                         "# This file is written by xdg-user-dirs-update\n"
                         "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                         "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
         f.write("home/Dokumente/Steuer/2024.pdf", 1'200'000);
         return PlatformLayout::Environment{{"XDG_CACHE_HOME", (f.home / "Dokumente").native()}};
     },
     SourceID::appCaches, "appCaches.Steuer", "appCaches.thirdParty",
     [](const Home& f) { return f.home / "Dokumente/Steuer"; }, {"home/Dokumente/Steuer/2024.pdf"}},
    {"PIP_CACHE_DIR names a folder of work trees, one named http",
     [](const Home& f) {
         // pip itself keeps a folder named http in its cache, so the name of the subfolder fits
         // and only its content speaks against it.
         f.repository(f.home / "work/http");
         f.write("home/work/http/server.py", 20'000);
         return PlatformLayout::Environment{{"PIP_CACHE_DIR", (f.home / "work").native()}};
     },
     SourceID::packageCaches, "packageCaches.pip", "packageCaches.pip", [](const Home& f) { return f.home / "work"; },
     {"home/work/http/server.py", "home/work/http/.git/HEAD"}},
    {"YARN_CACHE_FOLDER names a folder of work trees named v1 and v2",
     [](const Home& f) {
         // Yarn names its cache folders v plus a number, which v1 and v2 imitate.
         f.repository(f.home / "site/v1");
         f.repository(f.home / "site/v2");
         f.write("home/site/v2/index.html", 20'000);
         return PlatformLayout::Environment{{"YARN_CACHE_FOLDER", (f.home / "site").native()}};
     },
     SourceID::packageCaches, "packageCaches.yarn", "packageCaches.yarn", [](const Home& f) { return f.home / "site"; },
     {"home/site/v2/index.html"}},
    {"YARN_CACHE_FOLDER names a folder whose v1 holds documents, no repository",
     [](const Home& f) {
         // The same imitation without git, so the refusal has to rest on the letter not being
         // something Yarn writes there.
         f.write("home/site/v1/letter.txt", 20'000);
         return PlatformLayout::Environment{{"YARN_CACHE_FOLDER", (f.home / "site").native()}};
     },
     SourceID::packageCaches, "packageCaches.yarn", "packageCaches.yarn", [](const Home& f) { return f.home / "site"; },
     {"home/site/v1/letter.txt"}},
    {"CONDA_PKGS_DIRS names a folder of projects named as packages",
     [](const Home& f) {
         // Conda packages are named name-version-build, and tools-2-final splits into tools, 2 and
         // final. The name alone therefore cannot tell this project from a package.
         f.repository(f.home / "Projects/tools-2-final");
         f.write("home/Projects/tools-2-final/run.sh", 20'000);
         return PlatformLayout::Environment{{"CONDA_PKGS_DIRS", (f.home / "Projects").native()}};
     },
     SourceID::packageCaches, "packageCaches.conda.pkgsDirs", nullptr,
     [](const Home& f) { return f.home / "Projects"; }, {"home/Projects/tools-2-final/run.sh"}},
    {"CONDA_PKGS_DIRS names a folder with a document beside a package",
     [](const Home& f) {
         // The package is well formed, but the item is the whole folder, so one foreign document
         // beside it is enough to refuse everything.
         f.write("home/conda/numpy-1.26.0-py311h0/info/index.json", 20'000);
         f.write("home/conda/tax-return-2024.pdf", 20'000);
         return PlatformLayout::Environment{{"CONDA_PKGS_DIRS", (f.home / "conda").native()}};
     },
     SourceID::packageCaches, "packageCaches.conda.pkgsDirs", nullptr,
     [](const Home& f) { return f.home / "conda"; }, {"home/conda/tax-return-2024.pdf"}},
    {"GRADLE_USER_HOME names an archive whose caches hold letters",
     [](const Home& f) {
         // The item is the caches folder below the value, not the value itself, and the foreign
         // file lies one level further down.
         f.write("home/archive/caches/backup-1/letter.pdf", 20'000);
         return PlatformLayout::Environment{{"GRADLE_USER_HOME", (f.home / "archive").native()}};
     },
     SourceID::packageCaches, "packageCaches.gradle", "packageCaches.gradle",
     [](const Home& f) { return f.home / "archive/caches"; }, {"home/archive/caches/backup-1/letter.pdf"}},
    {"GOMODCACHE names a folder of papers",
     [](const Home& f) {
         // Module paths in Go's cache start with a host name such as example.com, and the dot in
         // thesis.v2 gives it the same look. The loose notes.txt is a second sign that this is no
         // module cache.
         f.write("home/papers/notes.txt", 20'000);
         f.write("home/papers/thesis.v2/chapter1.tex", 20'000);
         return PlatformLayout::Environment{{"GOMODCACHE", (f.home / "papers").native()}};
     },
     SourceID::packageCaches, "packageCaches.gomod", nullptr, [](const Home& f) { return f.home / "papers"; },
     {"home/papers/thesis.v2/chapter1.tex"}},
    {"GOMODCACHE names a folder of papers in folders with dots",
     [](const Home& f) {
         // Without the loose file only the dotted folder is left, and nothing below it has Go's
         // module@version form.
         f.write("home/papers/thesis.v2/chapter1.tex", 20'000);
         return PlatformLayout::Environment{{"GOMODCACHE", (f.home / "papers").native()}};
     },
     SourceID::packageCaches, "packageCaches.gomod", nullptr, [](const Home& f) { return f.home / "papers"; },
     {"home/papers/thesis.v2/chapter1.tex"}},
    {"GOCACHE names a folder with a repository in ab",
     [](const Home& f) {
         // Go's build cache spreads its entries over folders named by two hexadecimal digits. 00
         // holds a plausible entry, while ab is a valid name that hides a repository.
         f.write("home/gc/00/0a-d", 20'000);
         f.repository(f.home / "gc/ab");
         return PlatformLayout::Environment{{"GOCACHE", (f.home / "gc").native()}};
     },
     SourceID::packageCaches, "packageCaches.gobuild", "packageCaches.gobuild", [](const Home& f) { return f.home / "gc"; },
     {"home/gc/ab/.git/HEAD"}},
    {"MAVEN_OPTS puts the repository in a folder of projects",
     [](const Home& f) {
         // The variable holds JVM options, so the folder has to be picked out of the
         // -Dmaven.repo.local= option. It is then used as it stands, with no subfolder added.
         f.repository(f.home / "code/app");
         f.write("home/code/app/src/Main.java", 20'000);
         return PlatformLayout::Environment{{"MAVEN_OPTS", "-Dmaven.repo.local=" + (f.home / "code").native()}};
     },
     SourceID::packageCaches, "packageCaches.maven", nullptr, [](const Home& f) { return f.home / "code"; },
     {"home/code/app/src/Main.java"}},
    {"MAVEN_USER_HOME puts the repository among projects without a repository",
     [](const Home& f) {
         // Here the repository is the subfolder named repository below the value, unlike the
         // option form above, which names the folder directly.
         f.write("home/code/repository/app/Main.java", 20'000);
         return PlatformLayout::Environment{{"MAVEN_USER_HOME", (f.home / "code").native()}};
     },
     SourceID::packageCaches, "packageCaches.maven", nullptr,
     [](const Home& f) { return f.home / "code/repository"; }, {"home/code/repository/app/Main.java"}},
    {"MAVEN_OPTS puts the repository in ~/.m2, with the user's settings",
     [](const Home& f) {
         // The jar follows Maven's group, artifact and version layout, so the folder does hold
         // tool data. Taking it whole would also take the user's settings beside it, hence the
         // refusal.
         f.write("home/.m2/org/example/lib/1.0/lib-1.0.jar", 20'000);
         f.write("home/.m2/settings.xml", 100);
         f.write("home/.m2/settings-security.xml", 100);
         return PlatformLayout::Environment{{"MAVEN_OPTS", "-Dmaven.repo.local=" + (f.home / ".m2").native()}};
     },
     SourceID::packageCaches, "packageCaches.maven", nullptr, [](const Home& f) { return f.home / ".m2"; },
     {"home/.m2/settings.xml", "home/.m2/settings-security.xml"}},
    {"CLAUDE_CONFIG_DIR names a folder of work trees, one named plugins",
     [](const Home& f) {
         // The item would be the plugins folder, which is itself a work tree; other shows that the
         // configured folder is a collection of projects.
         f.repository(f.home / "code/plugins");
         f.write("home/code/plugins/main.py", 20'000);
         f.repository(f.home / "code/other");
         return PlatformLayout::Environment{{"CLAUDE_CONFIG_DIR", (f.home / "code").native()}};
     },
     SourceID::claudeCode, "claudeCode.plugins", nullptr, [](const Home& f) { return f.home / "code/plugins"; },
     {"home/code/plugins/main.py"}},
    {"CODEX_HOME names a folder of work trees, one named sessions",
     [](const Home& f) {
         // The work tree bears the name of the folder the item stands for, so the item itself is a
         // repository and not just a folder above one.
         f.repository(f.home / "code/sessions");
         f.write("home/code/sessions/notes.md", 20'000);
         f.write("home/code/logs_2.sqlite", 20'000);
         return PlatformLayout::Environment{{"CODEX_HOME", (f.home / "code").native()}};
     },
     SourceID::codex, "codex.sessions", nullptr, [](const Home& f) { return f.home / "code/sessions"; },
     {"home/code/sessions/notes.md"}},
    {"PIP_CACHE_DIR names a folder in the home owned by another user",
     [](const Home& f) {
         // The content looks like pip's own http-v2 data, which leaves the foreign owner as the
         // only ground for refusal.
         f.write("home/pc/http-v2/a", 20'000);
         for (const char* path : {"home/pc", "home/pc/http-v2", "home/pc/http-v2/a"})
             EXPECT_EQ(::lchown((f.tmp.path() / path).c_str(), 65534, 65534), 0);
         return PlatformLayout::Environment{{"PIP_CACHE_DIR", (f.home / "pc").native()}};
     },
     SourceID::packageCaches, "packageCaches.pip", "packageCaches.pip", [](const Home& f) { return f.home / "pc"; },
     {"home/pc/http-v2/a"}, true},
};

// A tool's own data, project files in its unpacked packages and its own repositories included.
const Row offered[] = {
    {"YARN_CACHE_FOLDER holds yarn's unpacked packages",
     [](const Home& f) {
         // A package.json leads to a refusal in a cache folder that holds a project, but here it
         // lies under node_modules inside a Yarn cache entry, where unpacked packages belong.
         f.write("out/yarn/v6/npm-left-pad-1.3.0-5b8a3a7765dfe001261dde915589e782f8c94d1e-integrity/node_modules/"
                 "left-pad/package.json", 20'000);
         f.write("out/yarn/v6/.tmp/x", 10);
         return PlatformLayout::Environment{{"YARN_CACHE_FOLDER", (f.out / "yarn").native()}};
     },
     SourceID::packageCaches, "packageCaches.yarn", "packageCaches.yarn", [](const Home& f) { return f.out / "yarn"; }, {}},
    {"GOMODCACHE holds Go's unpacked modules",
     [](const Home& f) {
         // The folder name carries @v1.0.0, so the go.mod and Makefile in it are those of an
         // unpacked module and not of a user's project.
         f.write("out/gomod/example.com/tiny@v1.0.0/go.mod", 20'000);
         f.write("out/gomod/example.com/tiny@v1.0.0/Makefile", 10);
         f.write("out/gomod/cache/download/example.com/tiny/@v/v1.0.0.zip", 10);
         return PlatformLayout::Environment{{"GOMODCACHE", (f.out / "gomod").native()}};
     },
     SourceID::packageCaches, "packageCaches.gomod", nullptr, [](const Home& f) { return f.out / "gomod"; }, {}},
    {"CARGO_HOME holds cargo's registry with its cache tag and unpacked crates",
     [](const Home& f) {
         f.write("out/cargo/registry/CACHEDIR.TAG", 43);
         f.write("out/cargo/registry/src/-9fe34b6472988ed5/tinydep-0.1.0/Cargo.toml", 20'000);
         // This .git belongs to cargo's registry index. It must not count as a work tree, although
         // a repository elsewhere blocks the whole folder.
         f.write("out/cargo/registry/index/github.com-1ecc6299db9ec823/.git/HEAD", 10);
         f.write("out/cargo/registry/cache/-9fe34b6472988ed5/tinydep-0.1.0.crate", 10);
         return PlatformLayout::Environment{{"CARGO_HOME", (f.out / "cargo").native()}};
     },
     SourceID::packageCaches, "packageCaches.cargo", "packageCaches.cargo",
     [](const Home& f) { return f.out / "cargo/registry"; }, {}},
    {"XDG_CACHE_HOME holds an app's own cache",
     [](const Home& f) {
         f.write("out/cache/fontconfig/abc-le64.cache-8", 1'200'000);
         return PlatformLayout::Environment{{"XDG_CACHE_HOME", (f.out / "cache").native()}};
     },
     SourceID::appCaches, "appCaches.fontconfig", "appCaches.thirdParty", [](const Home& f) { return f.out / "cache/fontconfig"; },
     {}},
};

// Builds the item directly, without a scan, so that revalidation and removal are tested even where
// the scan would already have held the folder back. A row without a pattern gets the quarantine
// action instead of removal.
ScanItem forgedItem(const Row& row, const fs::path& url)
{
    return ScanItemBuilder(row.source, QString::fromLatin1(row.id), QStringLiteral("as once offered"))
        .urls({url})
        .safety(SafetyLevel::green)
        .action(row.pattern ? ActionKind::removeRegenerable(QString::fromLatin1(row.pattern)) : ActionKind::quarantine())
        .build();
}

} // namespace

TEST(ValuePlacedFolders, AFolderHoldingMoreThanItsToolsDataIsNeitherOfferedNorRemoved)
{
    for (const Row& row : refused) {
        SCOPED_TRACE(row.name);
        // Skipped before any folder is made, since the lchown calls of such a row fail without
        // root.
        if (row.needsRoot && ::geteuid() != 0) {
            std::cout << "row not run here: " << row.name << ": only root can give a folder to another user" << std::endl;
            continue;
        }
        // A new tree per row keeps the repositories of one case from influencing the next.
        Home f;
        // row.make(f) is evaluated as an argument, so the content is on disk before the layout
        // judges the value.
        const PlatformLayout layout = PlatformLayout::forLinux(f.home, "/", row.make(f));
        const auto processes = std::make_shared<test::FakeProcessInspector>();
        const fs::path forged = row.forged(f);
        // A folder that does not exist would not be offered either, and the checks below would
        // pass without showing anything.
        ASSERT_TRUE(fs::exists(forged));
        // Asks six sources and not just the row's own, because a moved folder may also fall within
        // the reach of another one.
        for (SourceID id : {SourceID::packageCaches, SourceID::appCaches, SourceID::logs, SourceID::claudeCode,
                            SourceID::codex, SourceID::localModels})
            for (const ScanItem& item : sourceOf(id)->scan(contextFor(f.home, layout, processes)).items)
                for (const fs::path& url : item.urls)
                    EXPECT_FALSE(covers(url, forged))
                        << item.id.toStdString() << " offers " << url;

        const ScanItem item = forgedItem(row, forged);
        // The context is supplied as a function, so a revalidation sees the disk as it is at that
        // moment. A result of nullopt means that the item may go ahead.
        ItemRevalidator revalidator({sourceOf(row.source)}, [&] { return contextFor(f.home, layout, processes); },
                                    [] { return QDateTime::currentDateTimeUtc(); });
        EXPECT_NE(revalidator.revalidate(item), std::nullopt);
        if (row.pattern) {
            // Checked first because the pattern is dereferenced in the next statement; a
            // misspelled id then fails the test instead of reading an empty optional.
            ASSERT_TRUE(RegenerableCatalog::pattern(QString::fromLatin1(row.pattern)).has_value());
            // The clock is set 365 days ahead so that the files just written look old and their
            // recent age cannot be what stops the removal.
            const auto removed = RegenerableRemoval(RegenerableRoots::discover(f.home, layout), processes,
                                                    [] { return QDateTime::currentDateTimeUtc().addDays(365); })
                                     .remove(item, *RegenerableCatalog::pattern(QString::fromLatin1(row.pattern)));
            EXPECT_FALSE(removed.has_value());
        }
        // Runs for rows without a pattern too, where it shows that scanning and revalidation alone
        // change nothing on disk.
        EXPECT_TRUE(fs::exists(forged));
        for (const char* kept : row.kept)
            EXPECT_TRUE(fs::exists(f.tmp.path() / kept)) << kept;
    }
}

TEST(ValuePlacedFolders, AToolsOwnDataIsOfferedAndPassesTheRemovalCheck)
{
    for (const Row& row : offered) {
        SCOPED_TRACE(row.name);
        Home f;
        const PlatformLayout layout = PlatformLayout::forLinux(f.home, "/", row.make(f));
        const auto processes = std::make_shared<test::FakeProcessInspector>();
        const fs::path folder = row.forged(f);
        bool found = false;
        // Stricter than covers: an item counts only if its sole path is exactly this folder, so
        // offering a parent or an extra path does not pass.
        for (const ScanItem& item : sourceOf(row.source)->scan(contextFor(f.home, layout, processes)).items)
            found = found || item.urls == std::vector<fs::path>{folder};
        EXPECT_TRUE(found) << folder;
        const ScanItem item = forgedItem(row, folder);
        ItemRevalidator revalidator({sourceOf(row.source)}, [&] { return contextFor(f.home, layout, processes); },
                                    [] { return QDateTime::currentDateTimeUtc(); });
        // The counterpart of the refusal test: the same kind of forged item has to pass here,
        // which rules out a revalidator that turns everything down.
        EXPECT_EQ(revalidator.revalidate(item), std::nullopt);
        if (row.pattern) {
            // Only the path check is made, with freshly discovered roots. Nothing is deleted.
            EXPECT_TRUE(RegenerablePaths::stillMatches(folder, *RegenerableCatalog::pattern(QString::fromLatin1(row.pattern)),
                                                   RegenerableRoots::discover(f.home, layout)));
        }
    }
}

// The desktop's own names for the home's folders are kept whole like the defaults: no base folder may be one
// or hold one, and a base folder that is a work tree or holds one is no base folder; the default stands.
TEST(ValuePlacedFolders, ABaseFolderThatIsOrHoldsTheUsersFoldersOrWorkTreesLeavesTheDefault)
{
    Home f;
    // One folder is given relative to $HOME and the other as an absolute path outside the home, so
    // both spellings have to be understood.
    f.tmp.writeFile("home/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                                   "XDG_MUSIC_DIR=\"" + (f.out / "Musik").native() + "\"\n");
    f.write("home/Dokumente/Steuer/2024.pdf");
    f.write("out/Musik/song.ogg");
    f.repository(f.home / "code/app");
    f.repository(f.home / "dotfiles");
    // In order, the values are a user's folder, the home itself, a folder that holds the music
    // folder, one that holds a work tree, and a work tree. The cases only read the disk, so they
    // can share one home.
    const struct {
        const char* variable;
        fs::path value;
    } cases[] = {
        {"XDG_CACHE_HOME", f.home / "Dokumente"},
        {"XDG_CACHE_HOME", f.home},
        {"XDG_STATE_HOME", f.out},
        {"XDG_CACHE_HOME", f.home / "code"},
        {"XDG_CONFIG_HOME", f.home / "dotfiles"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable + std::string("=") + c.value.native());
        const PlatformLayout layout = PlatformLayout::forLinux(f.home, "/", {{c.variable, c.value.native()}});
        // One variable is set per case but three folders are compared, so a rejected value must
        // fall back without disturbing the other two.
        EXPECT_EQ(layout.cacheFolder, f.home / ".cache");
        EXPECT_EQ(layout.stateFolder, f.home / ".local/state");
        EXPECT_EQ(layout.settingsFolder, f.home / ".config");
    }
    // The control case: out was rejected for holding the music folder, yet out/cache, which does
    // not exist yet, neither is nor holds anything protected and is accepted.
    EXPECT_EQ(PlatformLayout::forLinux(f.home, "/", {{"XDG_CACHE_HOME", (f.out / "cache").native()}}).cacheFolder,
              f.out / "cache");
}

// A home of "/" (or inside a system folder) trusts no value with a folder, even one the user owns; the
// default places stand.
TEST(ValuePlacedFolders, AHomeOfTheRootOrASystemFolderTrustsNoValue)
{
    test::TempDir tmp;
    // The content matches what pip would write and belongs to the user running the test, so the
    // refusals below can only come from the choice of home.
    tmp.writeFile("pc/http-v2/a", std::string(20'000, 'x'));
    tmp.writeFile("cache/app/data", std::string(20'000, 'x'));
    // The second home need not exist, since its place below a system folder is what decides.
    for (const fs::path& home : {fs::path("/"), fs::path("/var/lib/someone")}) {
        SCOPED_TRACE(home.native());
        const PlatformLayout pip = PlatformLayout::forLinux(home, "/", {{"PIP_CACHE_DIR", (tmp.path() / "pc").native()}});
        EXPECT_FALSE(RegenerablePaths::stillMatches(tmp.path() / "pc", *RegenerableCatalog::pattern(QStringLiteral("packageCaches.pip")),
                                                    RegenerableRoots::discover(home, pip)));
        // The same rule for a base folder: cache/app would be an application's cache if the value
        // were accepted, but with these homes it must not match.
        const PlatformLayout cache = PlatformLayout::forLinux(home, "/", {{"XDG_CACHE_HOME", (tmp.path() / "cache").native()}});
        EXPECT_FALSE(RegenerablePaths::stillMatches(tmp.path() / "cache/app",
                                                    *RegenerableCatalog::pattern(QStringLiteral("appCaches.thirdParty")),
                                                    RegenerableRoots::discover(home, cache)));
    }
}
