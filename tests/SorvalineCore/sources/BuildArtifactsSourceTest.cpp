/*
 * Checks which build folders of idle projects a scan offers for cleanup. A project is found by
 * walking the home folder, its age is taken from its files, git is asked whether output such as
 * "dist" is ignored, and running editors lock what is left. The fixtures must be written first and
 * dated with age() afterwards, because a file written later carries the current time. git and
 * xcode-select are answered by a fake shell, whose recorded calls show how often and with what
 * arguments they were run.
 */
#include "ConcurrencyGate.h"
#include "EverydayFixtures.h"

#include "files/WalkPool.h"
#include "sources/BuildArtifactsSource.h"
#include "texts/PlatformLabels.h"

#include <gtest/gtest.h>

#include <sys/time.h>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

// Every file below `root` last changed `seconds` before the fixture's scan time.
void age(const fs::path& root, qint64 seconds)
{
    const time_t when = fixtureNow.toSecsSinceEpoch() - seconds;
    // The two values are the access time and the modification time. Folders and links keep their
    // own dates, so tests that expect a project to be idle rely on the dates of regular files
    // alone.
    const timeval times[2] = {{when, 0}, {when, 0}};
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && !entry.is_symlink()) {
            // A fatal check leaves only this helper and not the test that called it; it also
            // requires the function to return void.
            ASSERT_EQ(::utimes(entry.path().c_str(), times), 0);
        }
}

constexpr qint64 day = 86400;

// A shell with developer tools, answering git check-ignore with the given ignored names per project.
std::shared_ptr<FakeShell> gitShell(std::map<std::string, ShellOutcome> answers)
{
    auto shell = std::make_shared<FakeShell>();
    shell->on("xcode-select", {"-p"}, FakeShell::result("/Library/Developer/CommandLineTools\n"));
    // An empty answer means that this handler does not know the call. That covers programs other
    // than git as well as projects that have no entry in the map.
    shell->setHandler([answers](const ShellCall& call) -> std::optional<ShellOutcome> {
        if (call.program != "/usr/bin/git")
            return std::nullopt;
        // The project is recognised by the argument after "-C", so the map keys must be the full
        // project paths and not paths relative to the home folder.
        const qsizetype at = call.arguments.indexOf("-C");
        const auto it = answers.find(call.arguments.value(at + 1).toStdString());
        return it == answers.end() ? std::optional<ShellOutcome>() : it->second;
    });
    return shell;
}

// code/app: a repository with package.json, a dist folder and node_modules.
fs::path makeApp(const TempDir& home, const std::string& at = "code/app")
{
    // An empty ".git" folder is enough for the walk to treat this as a repository, so no real git
    // is needed.
    home.makeDir(fs::path(at) / ".git");
    home.writeFile(fs::path(at) / "package.json", "{}");
    home.writeFile(fs::path(at) / "dist/app.js", "x");
    // The two outputs take different ways through the scan: "dist" is offered only if git reports
    // it as ignored, whereas "node_modules" is offered without asking git.
    home.writeFile(fs::path(at) / "node_modules/pkg/index.js", "x");
    return home / at;
}

} // namespace

TEST(BuildArtifactsSource, IdleIgnoredOutputOfARepositoryIsOffered)
{
    TempDir home;
    const fs::path app = makeApp(home);
    age(home.path(), 40 * day);
    // git names only "dist" here, and "node_modules" is expected all the same.
    auto shell = gitShell({{app.string(), FakeShell::result("dist\n")}});
    const ScanResult result = BuildArtifactsSource().scan(contextFor(home.path(), std::make_shared<FakeProcessInspector>(), shell));
    EXPECT_EQ(idsOf(result.items),
              (std::vector<QString>{"buildArtifacts.dist.code/app", "buildArtifacts.node_modules.code/app"}));
    const ScanItem& dist = result.items[0];
    EXPECT_EQ(dist.title, "dist in app");
    EXPECT_EQ(dist.safety, SafetyLevel::yellow);
    EXPECT_EQ(dist.action, ActionKind::quarantine());
    EXPECT_EQ(dist.explanation.what, "Build output for app. Rebuilt by the next build. Not used for 40 days.");
    EXPECT_EQ(dist.explanation.ifRemoved, "The next build or install recreates it.");
    EXPECT_EQ(result.items[1].explanation.what,
              "Packages that npm, pnpm or Yarn installed for this project. Not used for 40 days.");
    EXPECT_FALSE(result.partial);
    EXPECT_TRUE(result.errors.empty());
    // git ran once for the project, with the candidate after "--".
    const auto calls = shell->calls();
    // Filtered by program, because the shell also records the xcode-select call that comes before
    // git.
    const auto git = std::count_if(calls.begin(), calls.end(), [](const ShellCall& c) { return c.program == "/usr/bin/git"; });
    EXPECT_EQ(git, 1);
    // Only "dist" may follow the separator; "node_modules" would show up here if it were sent to
    // git as well. The "--" keeps a folder name from being read as an option.
    EXPECT_EQ(calls.back().arguments.mid(calls.back().arguments.size() - 3),
              (QStringList{"check-ignore", "--", "dist"}));
}

TEST(BuildArtifactsSource, ActivityAndGitDecideWhatIsOffered)
{
    TempDir home;
    const fs::path app = makeApp(home);
    age(home.path(), 40 * day);
    home.writeFile("code/app/src/main.js", "x");
    // Only the source file is new; the files in "dist" and "node_modules" are still 40 days old.
    // Recent work anywhere in the project protects its output, so even the packages are not
    // offered.
    age(home / "code/app/src", day); // edited yesterday: the project counts as touched
    auto shell = gitShell({{app.string(), FakeShell::result("dist\n")}});
    EXPECT_TRUE(BuildArtifactsSource().scan(contextFor(home.path(), std::make_shared<FakeProcessInspector>(), shell)).items.empty());

    // Dates the source file back again, so that the second half differs from the first test in
    // git's answer alone.
    age(home.path(), 40 * day);
    // With check-ignore, exit status 1 means that none of the paths is ignored, which is a valid
    // answer. Real errors use 128, as in the test for git failures.
    shell = gitShell({{app.string(), FakeShell::result("", "", 1)}}); // git ignores nothing
    EXPECT_EQ(idsOf(BuildArtifactsSource().scan(contextFor(home.path(), std::make_shared<FakeProcessInspector>(), shell)).items),
              std::vector<QString>{"buildArtifacts.node_modules.code/app"});
}

// Each of the three projects lacks one condition for asking git: "plain" is no repository,
// "linked" has only a link as its marker file, and "nested" has a build folder with a git entry of
// its own.
TEST(BuildArtifactsSource, MarkersRepositoriesAndNestedGit)
{
    TempDir home;
    home.writeFile("plain/Cargo.toml");
    home.writeFile("plain/target/x", "x");
    home.writeFile("plain/node_modules/x", "x");
    const fs::path linked = makeApp(home, "linked");
    fs::remove(linked / "package.json");
    home.writeFile("elsewhere/package.json");
    // The link points to a real file, so a check that followed links would accept the marker and
    // make "dist" a candidate.
    fs::create_symlink(home / "elsewhere/package.json", linked / "package.json");
    const fs::path nested = home / "nested";
    home.makeDir("nested/.git");
    home.writeFile("nested/CMakeLists.txt");
    // A ".git" file with a "gitdir:" line marks a linked worktree or a submodule. Such a folder is
    // a checkout with its own work in it and must not be treated as output.
    home.writeFile("nested/build/.git", "gitdir: x");
    home.writeFile("nested/build/x", "x");
    age(home.path(), 40 * day);

    for (const char* project : {"plain", "linked", "nested"}) {
        ProjectWalk::Result walk = ProjectWalk::walk(home.path(), 0);
        const auto it = std::find_if(walk.projects.begin(), walk.projects.end(),
                                     [&](const ProjectWalk::Project& p) { return p.url == home / project; });
        // Fatal, because the next line dereferences the iterator. It also shows that the project
        // was found by the walk and rejected only afterwards.
        ASSERT_NE(it, walk.projects.end()) << project;
        EXPECT_TRUE(BuildArtifactsSource::ignoreCandidates(*it).empty()) << project;
    }
    // With "pyproject.toml" a real file, it decides although "package.json" is a link.
    home.writeFile("linked/pyproject.toml");
    const auto walk = ProjectWalk::walk(home.path(), 0);
    const auto it = std::find_if(walk.projects.begin(), walk.projects.end(),
                                 [&](const ProjectWalk::Project& p) { return p.url == linked; });
    // The single candidate is "dist". The packages folder is never among the candidates, since it
    // does not depend on git.
    ASSERT_EQ(BuildArtifactsSource::ignoreCandidates(*it).size(), 1u);

    auto shell = gitShell({});
    const ScanResult result = BuildArtifactsSource().scan(contextFor(home.path(), std::make_shared<FakeProcessInspector>(), shell));
    EXPECT_EQ(findItem(result.items, "buildArtifacts.target.plain"), nullptr);
    // Packages need no repository, so they are offered for "plain" although its "target" folder is
    // not.
    EXPECT_NE(findItem(result.items, "buildArtifacts.node_modules.plain"), nullptr);
}

TEST(BuildArtifactsSource, IdleThresholdIsInclusiveAndUndatedIsNotIdle)
{
    TempDir home;
    home.writeFile("a/node_modules/x", "x");
    home.makeDir("b/node_modules");
    // Exactly 30 days, the first age that counts as idle. The packages folder in "b" holds no file
    // and so has no date, and without a date a project is taken as in use.
    age(home / "a", 30 * day);
    auto shell = gitShell({});
    const ScanResult result = BuildArtifactsSource().scan(contextFor(home.path(), std::make_shared<FakeProcessInspector>(), shell));
    EXPECT_EQ(idsOf(result.items), std::vector<QString>{"buildArtifacts.node_modules.a"});
    EXPECT_EQ(shell->callCount(), 0u); // no candidates: git readiness is not even asked
}

TEST(BuildArtifactsSource, RunningEditorLocksItsProjectIgnoringCase)
{
    TempDir home;
    home.writeFile("code/app/node_modules/x", "x");
    home.writeFile("code/other/node_modules/x", "x");
    age(home.path(), 40 * day);
    auto processes = std::make_shared<FakeProcessInspector>();
    processes->setProcessTable({{5, "/Applications/Visual Studio Code.app/Contents/MacOS/Electron"}});
    // The path differs from the project in case and lies one level below it. Both must still
    // match, while the neighbour "code/other" must stay unlocked.
    const fs::path upper = home / "code/APP/src";
    processes->setWorkingDirectory(5, ProcessQuery<std::optional<fs::path>>::known(upper));
    const ScanResult result = BuildArtifactsSource().scan(contextFor(home.path(), processes, gitShell({})));
    EXPECT_EQ(findItem(result.items, "buildArtifacts.node_modules.code/app")->lockReason,
              "A running coding agent or editor is using this project. Close it to clean this up.");
    EXPECT_EQ(findItem(result.items, "buildArtifacts.node_modules.code/other")->safety, SafetyLevel::yellow);

    // An editor is running but its folder is unknown, so it could be working in any of the
    // projects. That is why both items are locked now, including the one that was free before.
    processes->setWorkingDirectory(5, ProcessQuery<std::optional<fs::path>>::unknown());
    for (const ScanItem& item : BuildArtifactsSource().scan(contextFor(home.path(), processes, gitShell({}))).items)
        EXPECT_EQ(item.lockReason,
                  "Could not check whether a running coding tool is using this project. Locked until the next scan.");
}

TEST(BuildArtifactsSource, GitFailureAndWalkFailureNotes)
{
    TempDir home;
    const fs::path app = makeApp(home, "code/app");
    const fs::path web = makeApp(home, "code/web");
    home.makeDir("secret");
    age(home.path(), 40 * day);
    // Status 128 is a failure and not an answer, so the scan cannot tell whether "dist" of this
    // project is ignored. It leaves that folder out and keeps the packages, and the other project
    // is not affected.
    auto shell = gitShell({{app.string(), FakeShell::result("", "fatal: not a git repository", 128)},
                           {web.string(), FakeShell::result("dist\n")}});
    FaultPlan plan;
    plan.refuse(home / "secret");
    const auto scope = plan.install();
    const ScanResult result = BuildArtifactsSource().scan(contextFor(home.path(), std::make_shared<FakeProcessInspector>(), shell));
    EXPECT_EQ(idsOf(result.items),
              (std::vector<QString>{"buildArtifacts.dist.code/web", "buildArtifacts.node_modules.code/app",
                                    "buildArtifacts.node_modules.code/web"}));
    EXPECT_TRUE(result.partial);
    // One note for the refused "secret" folder and one for git, in this order. The git note speaks
    // of "some projects" and does not name the one that failed.
    EXPECT_EQ(result.errors,
              (std::vector<QString>{"Some folders could not be read.",
                                    "Git did not report which folders some projects ignore, so their build output is not listed."}));
}

TEST(BuildArtifactsSource, WithoutDeveloperToolsGitIsNeverAsked)
{
    TempDir home;
    makeApp(home);
    age(home.path(), 40 * day);
    auto shell = std::make_shared<FakeShell>();
    // A failing "xcode-select -p" means that the developer tools are missing. That is a normal
    // setup, so the scan only leaves out what needs git and does not call its result partial.
    shell->on("xcode-select", {"-p"}, FakeShell::result("", "", 2));
    const ScanResult result = BuildArtifactsSource().scan(contextFor(home.path(), std::make_shared<FakeProcessInspector>(), shell));
    EXPECT_EQ(idsOf(result.items), std::vector<QString>{"buildArtifacts.node_modules.code/app"});
    EXPECT_FALSE(result.partial);
    EXPECT_EQ(shell->callCount(), 1u);

    // Where the layout names a git executable, its absence means the same, and xcode-select is never run.
    ScanContext linux = contextFor(home.path(), std::make_shared<FakeProcessInspector>(), shell);
    // The folder "no-root" is never created, so no git executable can be found below it. The shell
    // is the same as before, and its count staying at 1 proves that the second scan ran no
    // command.
    linux.layout = PlatformLayout::forLinux(home.path(), home / "no-root");
    EXPECT_EQ(idsOf(BuildArtifactsSource().scan(linux).items), std::vector<QString>{"buildArtifacts.node_modules.code/app"});
    EXPECT_EQ(shell->callCount(), 1u);
}

TEST(BuildArtifactsSource, UnreadableEntryInsideAnIdleFolderLocksItsItem)
{
    TempDir home;
    home.writeFile("code/app/node_modules/pkg/x", "x");
    home.writeFile("code/app/node_modules/secret/y", "y");
    age(home.path(), 40 * day);
    FaultPlan plan;
    plan.refuse(home / "code/app/node_modules/secret");
    const auto scope = plan.install();
    const ScanResult result = BuildArtifactsSource().scan(contextFor(home.path(), std::make_shared<FakeProcessInspector>(), gitShell({})));
    ASSERT_EQ(result.items.size(), 1u);
    // The refused folder lies inside the packages, so the item itself is locked and carries the
    // reason. The notes stay empty, unlike for an unreadable folder outside any project.
    EXPECT_EQ(result.items[0].lockReason, PlatformLabels::keyHere(QStringLiteral("Some files here could not be read. Grant Full Disk Access to include it.")));
    EXPECT_GT(result.items[0].size, 0);
    EXPECT_TRUE(result.partial);
    EXPECT_TRUE(result.errors.empty());
}

TEST(BuildArtifactsSource, ProjectsOnTheScansThreadsGiveTheSameResultWithBoundedGitChecks)
{
    // Many repositories, each asking git; one git fails, one project is touched, one is locked.
    const std::size_t bound = std::size_t(GitSlots::atOnce());
    // Several times the bound, so that git calls would pile up beyond it if nothing held them
    // back. With a bound of 4 there would be 16 projects.
    const std::size_t count = 3 * bound + 4;
    TempDir home;
    for (std::size_t i = 0; i < count; ++i)
        makeApp(home, "code/app" + std::to_string(i));
    age(home.path(), 40 * day);
    home.writeFile("code/app1/src/main.js", "x");
    age(home / "code/app1/src", day);
    auto processes = std::make_shared<FakeProcessInspector>();
    processes->setProcessTable({{5, "/Applications/Visual Studio Code.app/Contents/MacOS/Electron"}});
    processes->setWorkingDirectory(5, ProcessQuery<std::optional<fs::path>>::known(home / "code/app2"));

    // Each git call waits until more than `bound` are running, or until a while has passed.
    const auto gatedShell = [&](const std::shared_ptr<ConcurrencyGate>& gate, std::stop_source stopOnFirst) {
        auto shell = std::make_shared<FakeShell>();
        shell->on("xcode-select", {"-p"}, FakeShell::result("/Library/Developer/CommandLineTools\n"));
        // The handler owns a copy of the stop source. Copies share one state, so a request made
        // here reaches the tokens that the caller took from its own source; the default one has no
        // listener.
        shell->setHandler([gate, stopOnFirst, failing = (home / "code/app3").string()](
                              const ShellCall& call) mutable -> std::optional<ShellOutcome> {
            if (call.program != "/usr/bin/git")
                return std::nullopt;
            // The gate is passed before any answer is given, so it counts how many git calls are
            // in progress at the same time, including the one that fails.
            gate->pass();
            stopOnFirst.request_stop();
            const qsizetype at = call.arguments.indexOf("-C");
            if (call.arguments.value(at + 1).toStdString() == failing)
                return FakeShell::result("", "fatal: not a git repository", 128);
            return FakeShell::result("dist\n");
        });
        return shell;
    };
    const auto contextWith = [&](std::shared_ptr<FakeShell> shell, WalkPool* pool, std::stop_token stop = {}) {
        ScanContext context = contextFor(home.path(), processes, shell);
        context.pool = pool;
        context.stopToken = stop;
        return context;
    };
    const auto alone = std::make_shared<ConcurrencyGate>(bound, true);
    const ScanResult expected = BuildArtifactsSource().scan(contextWith(gatedShell(alone, {}), nullptr));
    // Two items per project, less two for app1 and one for app3: 16 projects would give 29 items.
    ASSERT_EQ(expected.items.size(), 2 * count - 3); // app1 offers nothing, app3 only its packages
    EXPECT_EQ(findItem(expected.items, "buildArtifacts.node_modules.code/app2")->lockReason,
              "A running coding agent or editor is using this project. Close it to clean this up.");
    EXPECT_TRUE(expected.partial);

    // Both limits are larger than the bound, so the pool alone would let too many git calls run at
    // once. What keeps them down must be the bound on git itself.
    WalkPool pool(WalkPool::Limits{bound + 3, bound + 3});
    const auto gate = std::make_shared<ConcurrencyGate>(bound);
    const ScanResult result = BuildArtifactsSource().scan(contextWith(gatedShell(gate, {}), &pool));
    // The whole result has to match the scan without a pool, including order, locks and notes. The
    // two checks on the gate then show that git calls really did overlap and still stayed within
    // the bound.
    EXPECT_EQ(result, expected);
    EXPECT_GE(gate->most(), 2u);
    EXPECT_LE(gate->most(), bound);

    // A stop ends the projects not yet begun.
    std::stop_source stop;
    const auto stopping = std::make_shared<ConcurrencyGate>(bound, true);
    // The first git call requests the stop. Calls already under way may still finish, so the check
    // below asks only for fewer calls than there are projects and not for an exact number.
    auto shell = gatedShell(stopping, stop);
    const ScanResult stopped = BuildArtifactsSource().scan(contextWith(shell, &pool, stop.get_token()));
    EXPECT_TRUE(stopped.partial);
    const auto calls = shell->calls();
    EXPECT_LT(std::count_if(calls.begin(), calls.end(), [](const ShellCall& c) { return c.program == "/usr/bin/git"; }),
              std::ptrdiff_t(count));
}

// Two projects whose names differ only in a byte that is not UTF-8 are two items, each naming its own folder.
TEST(BuildArtifactsSource, ProjectsThatDifferOnlyInBytesThatAreNotUtf8AreTwoItems)
{
    TempDir home;
    // The first two names end in a single byte above 127, which is not valid UTF-8 on its own. The
    // third spells the escaped form of the first in plain characters, to provoke a clash of ids.
    for (const char* name : {"code/caf\xE8", "code/caf\xE9", "code/caf%E8"}) {
        home.writeFile(fs::path(name) / "package.json", "{}");
        home.writeFile(fs::path(name) / "node_modules/pkg/index.js", "x");
    }
    age(home.path(), 40 * day);
    const ScanResult result = BuildArtifactsSource().scan(contextFor(home.path(), std::make_shared<FakeProcessInspector>(), gitShell({})));
    // Keyed by id, so two projects with the same id would overwrite each other and leave fewer
    // than three entries.
    std::map<QString, std::vector<fs::path>> urlsByID;
    for (const ScanItem& item : result.items)
        urlsByID[item.id] = item.urls;
    // A byte that is not UTF-8 appears in the id as a percent sign and two hex digits, and a real
    // percent sign becomes "%25". So the folder "caf%E8" gets "caf%25E8" and cannot collide. The
    // paths keep the raw bytes, since an escaped path would not lead to the folder.
    EXPECT_EQ(urlsByID, (std::map<QString, std::vector<fs::path>>{
                            {"buildArtifacts.node_modules.code/caf%E8", {home / "code/caf\xE8/node_modules"}},
                            {"buildArtifacts.node_modules.code/caf%E9", {home / "code/caf\xE9/node_modules"}},
                            {"buildArtifacts.node_modules.code/caf%25E8", {home / "code/caf%E8/node_modules"}},
                        }));
}
