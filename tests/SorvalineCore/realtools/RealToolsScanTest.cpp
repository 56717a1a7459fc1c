// The real tools of this machine write their data in a fresh home, where and as they do for a new user;
// a developer-mode scan with the Linux layout then finds every place they wrote, each once, with the
// bytes it takes. Each tool runs with the base folders unset, moved, and with its own folder setting.
#include "LinuxHomeScan.h"
#include "TableRows.h"
#include "ToolHome.h"

#include "actions/ItemRevalidator.h"
#include "actions/RegenerableRemoval.h"
#include "model/RegenerableCatalog.h"
#include "scan/ScanItemBuilder.h"
#include "sources/BrowserCachesSource.h"
#include "sources/PackageCacheSource.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

#include <fstream>
#include <functional>
#include <optional>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

// What a tool's run left: the places it wrote (each must be found), or why it could not run.
struct Written {
    std::string failure;
    std::vector<fs::path> places;
};

// A git repository that ignores `ignored`, as a project's own .gitignore does, so that its build output
// can be offered.
std::string makeProject(const ToolHome& home, const fs::path& project, const std::string& ignored)
{
    fs::create_directories(project);
    ToolHome::write(project / ".gitignore", ignored + "\n");
    return home.run("git", {"init", "-q"}, project, std::chrono::seconds(60));
}

// A package of one file, packed by npm into a tarball outside the home: what the JavaScript tools install
// without any registry.
std::string packTinyPackage(const ToolHome& home, fs::path& tarball)
{
    const fs::path source = home.scratch() / "tiny";
    ToolHome::write(source / "package.json", R"({"name": "sorvaline-tiny", "version": "1.0.0", "main": "index.js"})");
    ToolHome::write(source / "index.js", "module.exports = 42;\n");
    tarball = home.scratch() / "sorvaline-tiny-1.0.0.tgz";
    return home.run("npm", {"pack", "--pack-destination", home.scratch().native()}, source);
}

fs::path settingOr(const ToolHome& home, const std::string& setting, const fs::path& fallback)
{
    const auto set = home.layout().toolSetting(setting);
    return set ? *set : fallback;
}

// A JavaScript project under ~/code, a git repository ignoring its node_modules, with `dependencies` in its
// package.json, and the tiny package's tarball; empty when made, else why not.
std::string javaScriptProject(const ToolHome& home, const fs::path& project, fs::path& tarball, bool dependsOnTarball)
{
    if (auto failure = packTinyPackage(home, tarball); !failure.empty())
        return failure;
    if (auto failure = makeProject(home, project, "node_modules/"); !failure.empty())
        return failure;
    const std::string dependencies =
        dependsOnTarball ? R"(, "dependencies": {"sorvaline-tiny": "file:)" + tarball.native() + "\"}" : "";
    ToolHome::write(project / "package.json",
                    R"({"name": ")" + project.filename().native() + R"(", "version": "1.0.0", "private": true)" +
                        dependencies + "}");
    return {};
}

Written npm(const ToolHome& home)
{
    fs::path tarball;
    const fs::path project = home.home() / "code/web";
    if (auto failure = javaScriptProject(home, project, tarball, false); !failure.empty())
        return {failure, {}};
    for (const auto& arguments : std::vector<std::vector<std::string>>{{"install", tarball.native()},
                                                                       {"cache", "add", tarball.native()}})
        if (auto failure = home.run("npm", arguments, project); !failure.empty())
            return {failure, {}};
    const fs::path cache = settingOr(home, "npm_config_cache", home.home() / ".npm");
    return {{}, {cache / "_cacache", cache / "_logs", project / "node_modules"}};
}

Written yarn(const ToolHome& home)
{
    fs::path tarball;
    const fs::path project = home.home() / "code/shop";
    if (auto failure = javaScriptProject(home, project, tarball, true); !failure.empty())
        return {failure, {}};
    if (auto failure = home.run("yarn", {"install", "--non-interactive", "--no-progress"}, project); !failure.empty())
        return {failure, {}};
    return {{}, {settingOr(home, "YARN_CACHE_FOLDER", home.cacheHome() / "yarn"), project / "node_modules"}};
}

Written pnpm(const ToolHome& home)
{
    fs::path tarball;
    const fs::path project = home.home() / "code/store-front";
    if (auto failure = javaScriptProject(home, project, tarball, false); !failure.empty())
        return {failure, {}};
    if (auto failure = home.run("pnpm", {"add", tarball.native()}, project); !failure.empty())
        return {failure, {}};
    // store-dir, else $PNPM_HOME/store, else the data folder's, as pnpm's documentation orders them.
    fs::path store = home.dataHome() / "pnpm/store";
    if (const auto pnpmHome = home.layout().toolSetting("PNPM_HOME"))
        store = *pnpmHome / "store";
    return {{}, {settingOr(home, "npm_config_store_dir", store), project / "node_modules"}};
}

// A module of one package, served by a module proxy in a folder (GOPROXY=file://...), so that go fills its
// module cache without a network.
std::string serveTinyModule(ToolHome& home)
{
    const fs::path proxy = home.scratch() / "goproxy";
    const fs::path versions = proxy / "example.com/tiny/@v";
    ToolHome::write(versions / "list", "v1.0.0\n");
    ToolHome::write(versions / "v1.0.0.info", R"({"Version": "v1.0.0", "Time": "2024-01-01T00:00:00Z"})");
    ToolHome::write(versions / "v1.0.0.mod", "module example.com/tiny\n\ngo 1.19\n");
    const fs::path content = home.scratch() / "gozip/example.com/tiny@v1.0.0";
    ToolHome::write(content / "go.mod", "module example.com/tiny\n\ngo 1.19\n");
    ToolHome::write(content / "tiny.go", "package tiny\n\nfunc Answer() int { return 42 }\n");
    home.set("GOPROXY", "file://" + proxy.native());
    home.set("GOSUMDB", "off");
    home.set("GOFLAGS", "-mod=mod -modcacherw");
    return home.run("zip", {"-q", "-r", "-D", (versions / "v1.0.0.zip").native(), "example.com"}, home.scratch() / "gozip");
}

Written go(ToolHome& home)
{
    if (auto failure = serveTinyModule(home); !failure.empty())
        return {failure, {}};
    const fs::path project = home.home() / "code/hello";
    ToolHome::write(project / "go.mod", "module example.com/hello\n\ngo 1.19\n\nrequire example.com/tiny v1.0.0\n");
    ToolHome::write(project / "main.go", "package main\n\nimport (\n\t\"fmt\"\n\n\t\"example.com/tiny\"\n)\n\n"
                                         "func main() { fmt.Println(tiny.Answer()) }\n");
    if (auto failure = home.run("go", {"build", "-o", "hello", "."}, project); !failure.empty())
        return {failure, {}};
    fs::path modules = settingOr(home, "GOPATH", home.home() / "go") / "pkg/mod";
    return {{}, {settingOr(home, "GOCACHE", home.cacheHome() / "go-build"), settingOr(home, "GOMODCACHE", modules)}};
}

// A crate packed by cargo and served from a local registry outside the home, which cargo unpacks into its
// registry as it does crates.io's, without a network.
std::string serveTinyCrate(const ToolHome& home, const fs::path& cargoHome)
{
    const fs::path source = home.scratch() / "tinydep";
    if (auto failure = home.run("/usr/bin/cargo", {"new", "--vcs", "none", "--lib", "--quiet", source.native()},
                                home.scratch());
        !failure.empty())
        return failure;
    if (auto failure = home.run("/usr/bin/cargo", {"package", "--offline", "--no-verify", "--allow-dirty", "--quiet"}, source);
        !failure.empty())
        return failure;
    const fs::path registry = home.scratch() / "registry";
    const fs::path crate = registry / "tinydep-0.1.0.crate";
    fs::create_directories(registry);
    fs::copy_file(source / "target/package/tinydep-0.1.0.crate", crate);
    QFile packed(QString::fromStdString(crate.native()));
    if (!packed.open(QIODevice::ReadOnly))
        return "cannot read " + crate.native();
    const std::string sum = QCryptographicHash::hash(packed.readAll(), QCryptographicHash::Sha256).toHex().toStdString();
    ToolHome::write(registry / "index/ti/ny/tinydep", R"({"name":"tinydep","vers":"0.1.0","deps":[],"cksum":")" + sum +
                                                         R"(","features":{},"yanked":false})" "\n");
    ToolHome::write(cargoHome / "config.toml", "[source.crates-io]\nreplace-with = \"local\"\n[source.local]\n"
                                               "local-registry = \"" + registry.native() + "\"\n");
    return {};
}

Written cargo(const ToolHome& home)
{
    const fs::path cargoHome = settingOr(home, "CARGO_HOME", home.home() / ".cargo");
    if (auto failure = serveTinyCrate(home, cargoHome); !failure.empty())
        return {failure, {}};
    const fs::path project = home.home() / "code/tinycrate";
    if (auto failure = home.run("/usr/bin/cargo", {"new", "--vcs", "git", "--quiet", project.native()}, home.home());
        !failure.empty())
        return {failure, {}};
    std::ofstream(project / "Cargo.toml", std::ios::app) << "tinydep = \"0.1\"\n";
    if (auto failure = home.run("/usr/bin/cargo", {"build", "--quiet", "--offline"}, project); !failure.empty())
        return {failure, {}};
    return {{}, {project / "target", cargoHome / "registry"}};
}

// A source distribution made by hand in a folder outside the home: pip builds a wheel of it and keeps
// that wheel in its cache, with no index.
Written pip(const ToolHome& home)
{
    const fs::path source = home.scratch() / "tinypy-0.1";
    ToolHome::write(source / "setup.py", "from setuptools import setup\nsetup(name='tinypy', version='0.1', packages=['tinypy'])\n");
    ToolHome::write(source / "PKG-INFO", "Metadata-Version: 2.1\nName: tinypy\nVersion: 0.1\n");
    ToolHome::write(source / "tinypy/__init__.py", "ANSWER = 42\n");
    const std::string sdist = (home.scratch() / "tinypy-0.1.tar.gz").native();
    if (auto failure = home.run("tar", {"-czf", sdist, "tinypy-0.1"}, home.scratch()); !failure.empty())
        return {failure, {}};
    const std::string python = "/usr/bin/python3";
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"-m", "pip", "wheel", "--no-build-isolation", "-w", (home.scratch() / "wheels").native(), sdist},
             {"-m", "pip", "install", "--user", "--no-build-isolation", sdist}})
        if (auto failure = home.run(python, arguments, home.scratch()); !failure.empty())
            return {failure.starts_with("skip: ") ? "skip: Debian's python3 is not installed here" : failure, {}};
    return {{}, {settingOr(home, "PIP_CACHE_DIR", home.cacheHome() / "pip")}};
}

void writePage(const ToolHome& home)
{
    ToolHome::write(home.scratch() / "page.html", "<!doctype html><title>page</title><h1>Hello</h1>"
                                                  "<script>document.title = 'seen';</script>\n");
}

// Headless, as a script or a test runner starts it (its own throw-away profile in its cache folder), and as
// a person's browser with two profiles.
Written chromium(const ToolHome& home)
{
    writePage(home);
    const std::string page = "file://" + (home.scratch() / "page.html").native();
    const std::vector<std::string> common{"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                          "--dump-dom"};
    const std::string userData = "--user-data-dir=" + (home.configHome() / "chromium").native();
    for (const auto& extra : std::vector<std::vector<std::string>>{
             {}, {userData}, {userData, "--profile-directory=Profile 1"}}) {
        std::vector<std::string> arguments = extra;
        arguments.insert(arguments.end(), common.begin(), common.end());
        arguments.push_back(page);
        if (auto failure = home.run("chromium", arguments, home.scratch()); !failure.empty())
            return {failure, {}};
    }
    return {{}, {home.cacheHome() / "chromium", home.cacheHome() / "chromium-headless"}};
}

// A profile made by Firefox itself, then a page loaded into it headless.
Written firefox(ToolHome& home)
{
    writePage(home);
    home.set("MOZ_HEADLESS", "1");
    if (auto failure = home.run("firefox-esr", {"--headless", "--CreateProfile", "tester"}, home.scratch());
        !failure.empty())
        return {failure, {}};
    if (auto failure = home.run("firefox-esr", {"--headless", "--no-remote", "-P", "tester", "--screenshot",
                                                (home.scratch() / "page.png").native(),
                                                "file://" + (home.scratch() / "page.html").native()},
                                home.scratch());
        !failure.empty())
        return {failure, {}};
    // The profile's cache folder is named after the profile's own folder, which Firefox names.
    std::vector<fs::path> profiles;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(home.cacheHome() / "mozilla/firefox", error))
        if (entry.path().filename().native().ends_with(".tester"))
            profiles.push_back(entry.path());
    if (profiles.size() != 1)
        return {"Firefox kept no cache folder for its profile in " + (home.cacheHome() / "mozilla/firefox").native(), {}};
    return {{}, profiles};
}

struct Tool {
    std::string name;
    std::function<Written(ToolHome&)> write;
    // The tool's own settings that move its folders, each tried once.
    std::vector<std::string> settings;
};

const std::vector<Tool>& tools()
{
    static const std::vector<Tool> all = {
        {"npm", npm, {"npm_config_cache"}},
        {"yarn", yarn, {"YARN_CACHE_FOLDER"}},
        {"pnpm", pnpm, {"npm_config_store_dir", "PNPM_HOME"}},
        {"go", go, {"GOCACHE", "GOMODCACHE", "GOPATH"}},
        {"cargo", cargo, {"CARGO_HOME"}},
        {"pip", pip, {"PIP_CACHE_DIR"}},
        {"chromium", chromium, {}},
        {"firefox", firefox, {}},
    };
    return all;
}

struct Case {
    const Tool* tool;
    ToolHome::BaseFolders baseFolders;
    std::optional<std::string> setting;
};

// The test's name says the case.
[[maybe_unused]] void PrintTo(const Case&, std::ostream*) {}

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const Tool& tool : tools()) {
        all.push_back({&tool, ToolHome::BaseFolders::unset, std::nullopt});
        all.push_back({&tool, ToolHome::BaseFolders::moved, std::nullopt});
        // A tool's own setting wins over the base folders, where both are set.
        for (const auto& setting : tool.settings)
            for (const auto baseFolders : {ToolHome::BaseFolders::unset, ToolHome::BaseFolders::moved})
                all.push_back({&tool, baseFolders, setting});
    }
    return all;
}

std::string caseName(const testing::TestParamInfo<Case>& info)
{
    const Case& c = info.param;
    const std::string baseFolders = c.baseFolders == ToolHome::BaseFolders::moved ? "baseFoldersMoved" : "baseFoldersUnset";
    if (c.setting)
        return c.tool->name + "_" + *c.setting + (c.baseFolders == ToolHome::BaseFolders::moved ? "_" + baseFolders : "");
    return c.tool->name + "_" + baseFolders;
}

// Checks what the scan of `home` finds of the places the tools wrote.
void expectFound(const ToolHome& home, const std::vector<fs::path>& places)
{
    for (const auto& place : places)
        ASSERT_TRUE(fs::is_directory(place)) << "the tool wrote nothing at " << place.native();
    home.handBack();
    const ScanReport report = scanWithLayout(home.home(), home.layout());
    ASSERT_FALSE(report.wasInterrupted);
    for (const auto& place : places)
        EXPECT_EQ(checkFound(report, place), "");
    for (const auto& twice : offeredTwice(report))
        ADD_FAILURE() << "offered twice: " << twice;
}

class RealTools : public testing::TestWithParam<Case> {};

} // namespace

TEST_P(RealTools, EveryPlaceTheToolWroteIsFoundOnceWithItsSize)
{
    const Case& c = GetParam();
    ToolHome home(c.baseFolders);
    if (c.setting)
        home.set(*c.setting, home.elsewhere(*c.setting));
    const Written written = c.tool->write(home);
    TableRows rows;
    if (rows.notRunHere(c.tool->name, written.failure))
        GTEST_SKIP() << rows.why();
    ASSERT_EQ(written.failure, "");
    expectFound(home, written.places);
}

INSTANTIATE_TEST_SUITE_P(, RealTools, testing::ValuesIn(cases()), caseName);

// A fresh user's home in which every tool of the machine wrote, together: each place found once.
TEST(RealToolsTogether, AFreshUsersHomeIsFoundWholeAndNothingTwice)
{
    ToolHome home(ToolHome::BaseFolders::unset);
    TableRows rows;
    std::vector<fs::path> places;
    for (const Tool& tool : tools()) {
        const Written written = tool.write(home);
        if (rows.notRunHere(tool.name, written.failure))
            continue;
        ASSERT_EQ(written.failure, "") << tool.name;
        places.insert(places.end(), written.places.begin(), written.places.end());
    }
    if (rows.noneRan())
        GTEST_SKIP() << rows.why();
    expectFound(home, places);
}

namespace {

const Tool& toolNamed(const std::string& name)
{
    return *std::find_if(tools().begin(), tools().end(), [&](const Tool& tool) { return tool.name == name; });
}

// Whether `url` is `path` or holds it, along real paths.
bool covers(const fs::path& url, const fs::path& path)
{
    const auto relative = fs::weakly_canonical(path).lexically_relative(fs::weakly_canonical(url));
    return !relative.empty() && *relative.begin() != "..";
}

// A setting naming a folder that holds more than the tool's data, the tool writing there for real.
struct SharedFolder {
    const char* name;
    const char* tool;
    bool homeThroughLink;
    std::function<void(ToolHome&)> set;
    // The folder an item once offered whole, and that item's source and pattern (its id too).
    std::function<fs::path(const ToolHome&, const Written&)> folder;
    SourceID source;
    const char* pattern;
    // What else the folder holds, which must stay.
    std::function<std::vector<fs::path>(const ToolHome&, const fs::path& folder)> kept;
};

const SharedFolder sharedFolders[] = {
    {"go_GOCACHE_theCacheFolder", "go", false,
     [](ToolHome& home) {
         ToolHome::write(home.home() / ".cache/JetBrains/IdeaIC2024.1/LocalHistory/changes.storageData", "history");
         home.set("GOCACHE", home.home() / ".cache");
     },
     [](const ToolHome& home, const Written&) { return home.home() / ".cache"; }, SourceID::packageCaches,
     "packageCaches.gobuild",
     [](const ToolHome& home, const fs::path&) {
         return std::vector<fs::path>{home.home() / ".cache/JetBrains/IdeaIC2024.1/LocalHistory/changes.storageData"};
     }},
    {"pip_PIP_CACHE_DIR_dotLocal", "pip", false,
     [](ToolHome& home) {
         ToolHome::write(home.home() / ".local/share/keyrings/login.keyring", "secret");
         home.set("PIP_CACHE_DIR", home.home() / ".local");
     },
     [](const ToolHome& home, const Written&) { return home.home() / ".local"; }, SourceID::packageCaches,
     "packageCaches.pip",
     [](const ToolHome& home, const fs::path&) {
         return std::vector<fs::path>{home.home() / ".local/share/keyrings/login.keyring", home.home() / ".local/lib"};
     }},
    {"pip_PIP_CACHE_DIR_theHomeByItsRealPath", "pip", true,
     [](ToolHome& home) {
         ToolHome::write(home.home() / "Documents/letter.txt", "Dear");
         home.set("PIP_CACHE_DIR", home.realHome());
     },
     [](const ToolHome& home, const Written&) { return home.realHome(); }, SourceID::packageCaches,
     "packageCaches.pip",
     [](const ToolHome& home, const fs::path&) {
         return std::vector<fs::path>{home.home() / "Documents/letter.txt", home.home() / ".local/lib"};
     }},
    {"chromium_XDG_CACHE_HOME_theConfigurationFolder", "chromium", false,
     [](ToolHome& home) { home.set("XDG_CACHE_HOME", home.home() / ".config"); },
     [](const ToolHome& home, const Written&) { return home.home() / ".config/chromium"; }, SourceID::browserCaches,
     "browserCaches.chromium",
     [](const ToolHome& home, const fs::path&) { return std::vector<fs::path>{home.home() / ".config/chromium/Local State"}; }},
    // Firefox keeps its profiles in the configuration folder too: its cache folder is then its profile.
    {"firefox_XDG_CACHE_HOME_theConfigurationFolder", "firefox", false,
     [](ToolHome& home) { home.set("XDG_CACHE_HOME", home.home() / ".config"); },
     [](const ToolHome&, const Written& written) { return written.places.front(); }, SourceID::browserCaches,
     "browserCaches.firefox",
     [](const ToolHome&, const fs::path& profile) { return std::vector<fs::path>{profile / "times.json"}; }},
};

class RealToolsSharedFolder : public testing::TestWithParam<SharedFolder> {};

[[maybe_unused]] void PrintTo(const SharedFolder&, std::ostream*) {}

} // namespace

// The scan offers nothing that is or holds the folder, nor removes directly what else it holds; an item
// naming the folder whole is refused by re-validation and by the removal, which leaves it as it was.
TEST_P(RealToolsSharedFolder, NothingButTheToolsOwnDataIsOfferedOrRemoved)
{
    const SharedFolder& row = GetParam();
    ToolHome home(ToolHome::BaseFolders::unset, row.homeThroughLink);
    row.set(home);
    const Written written = toolNamed(row.tool).write(home);
    TableRows rows;
    if (rows.notRunHere(row.tool, written.failure))
        GTEST_SKIP() << rows.why();
    ASSERT_EQ(written.failure, "");
    home.handBack();
    const fs::path folder = row.folder(home, written);
    const std::vector<fs::path> kept = row.kept(home, folder);
    for (const fs::path& path : kept)
        ASSERT_TRUE(fs::exists(path)) << path;

    const PlatformLayout layout = home.layout();
    const ScanReport report = scanWithLayout(home.home(), layout);
    for (const ScanItem* item : report.itemRefs())
        if (isOffered(*item))
            for (const fs::path& url : item->urls) {
                EXPECT_FALSE(covers(url, folder)) << describe(*item);
                for (const fs::path& path : kept)
                    EXPECT_FALSE(item->action.is<ActionKind::RemoveRegenerable>() && covers(url, path)) << describe(*item);
            }

    const QString pattern = QString::fromLatin1(row.pattern);
    const QString id = row.source == SourceID::browserCaches && pattern.endsWith(u"firefox")
        ? pattern + u'.' + QString::fromStdString(folder.filename().native())
        : pattern;
    const ScanItem item = ScanItemBuilder(row.source, id, QStringLiteral("as once offered"))
                              .urls({folder})
                              .safety(SafetyLevel::green)
                              .action(ActionKind::removeRegenerable(pattern))
                              .build();
    const auto processes = std::make_shared<FakeProcessInspector>();
    const auto roots = RegenerableRoots::discover(home.home(), layout);
    std::shared_ptr<const ScanSource> source;
    if (row.source == SourceID::browserCaches)
        source = std::make_shared<BrowserCachesSource>();
    else
        source = std::make_shared<PackageCacheSource>();
    ItemRevalidator revalidator(
        {source},
        [&] {
            return ScanContext::make(home.home(), std::make_shared<ProcessShellRunner>(ProcessShellRunner::standard()),
                                     processes, QDateTime::currentDateTimeUtc(), true, ScanOptions::standard(), roots,
                                     layout);
        },
        [] { return QDateTime::currentDateTimeUtc(); });
    EXPECT_NE(revalidator.revalidate(item), std::nullopt);
    EXPECT_FALSE(RegenerableRemoval(roots, processes, [] { return QDateTime::currentDateTimeUtc().addDays(365); })
                     .remove(item, *RegenerableCatalog::pattern(pattern))
                     .has_value());
    EXPECT_TRUE(fs::exists(folder));
    for (const fs::path& path : kept)
        EXPECT_TRUE(fs::exists(path)) << path;
}

INSTANTIATE_TEST_SUITE_P(, RealToolsSharedFolder, testing::ValuesIn(sharedFolders),
                         [](const testing::TestParamInfo<SharedFolder>& info) { return std::string(info.param.name); });
