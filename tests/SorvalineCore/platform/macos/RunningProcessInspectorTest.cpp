/*
 * Checks how RunningProcessInspector turns the output and exit status of ps and lsof into answers,
 * where "known to be no" and "unknown" are kept apart. The inspector tests launch nothing: a Tools
 * object supplies recorded answers and liveness through callbacks, and notes each command line it
 * is asked to run. A test therefore fills in the answers before the query that needs them, then
 * compares the result and sometimes the list of runs. The CaptureOutput tests at the end start
 * real processes instead.
 */
#include "platform/macos/RunningProcessInspector.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <map>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program; posix_spawn below passes it on as the child's
// environment.
extern char** environ;

using namespace sorvaline;
using Paths = std::vector<std::filesystem::path>;

namespace {

QString fixture(const char* name)
{
    QFile file(QStringLiteral(SORVALINE_FIXTURES_DIR "/system/") + QLatin1String(name));
    // Throwing stops the test with the file's name; an empty string would pass for a tool that
    // printed nothing.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("missing fixture ") + name);
    return QString::fromUtf8(file.readAll());
}

using CommandLine = std::vector<std::string>;

// Recorded tool runs by command line; anything else did not run to a normal exit.
struct Tools {
    // A stored nullopt and an absent key mean the same to the inspector: no normal exit.
    std::map<CommandLine, std::optional<CaptureOutput>> answers;
    // Holds each run in call order, including those without an answer, so a test can prove that a
    // tool was not started.
    std::vector<CommandLine> ran;
    // A pid not listed here counts as alive.
    std::map<std::int32_t, bool> alive;

    // Both callbacks capture this object by pointer, so it must outlive the inspector and stay
    // where it is. Answers are looked up at call time, so changing them also affects an inspector
    // made earlier.
    RunningProcessInspector inspector()
    {
        return RunningProcessInspector(
            [this](const std::string& exe, const std::vector<std::string>& args) -> std::optional<CaptureOutput> {
                // The key is the program followed by its arguments in order, so a single changed
                // flag finds no answer.
                CommandLine line{exe};
                line.insert(line.end(), args.begin(), args.end());
                ran.push_back(line);
                const auto it = answers.find(line);
                return it == answers.end() ? std::nullopt : it->second;
            },
            [this](std::int32_t pid) { return alive.contains(pid) ? alive.at(pid) : true; });
    }
};

// The trailing underscores keep clear of stdout and stderr, which the C library may define as
// macros.
CaptureOutput out(QString stdout_, std::int32_t status = 0, QString stderr_ = {})
{
    return {status, std::move(stdout_), std::move(stderr_)};
}

// The empty title after "comm=" makes ps leave out its heading line, so the output holds rows
// only.
const CommandLine psComm{"/bin/ps", "-axo", "comm="};
const CommandLine psPidComm{"/bin/ps", "-axo", "pid=,comm="};

} // namespace

TEST(RunningProcessInspector, ProcessPathsSearchesTheCommandPaths)
{
    Tools tools;
    tools.answers[psComm] = out(fixture("ps-comm.txt"));
    const auto inspector = tools.inspector();
    EXPECT_EQ(inspector.processPaths(QStringLiteral("/Cursor.app/Contents/MacOS/")), ProcessQuery<bool>::known(true));
    EXPECT_EQ(inspector.processPaths(QStringLiteral("Some App.app")), ProcessQuery<bool>::known(true));
    // Case matters: the bundle found above is not found in lower case.
    EXPECT_EQ(inspector.processPaths(QStringLiteral("/cursor.app/")), ProcessQuery<bool>::known(false));
    // Canonically equivalent spellings match.
    tools.answers[psComm] = out(QStringLiteral("/Applications/Caf\u00E9.app/Contents/MacOS/Cafe\n"));
    // The output has é as the single code point U+00E9, the fragment as e followed by U+0301;
    // comparing code units alone would answer false.
    EXPECT_EQ(tools.inspector().processPaths(QStringLiteral("Cafe\u0301.app")), ProcessQuery<bool>::known(true));
}

TEST(RunningProcessInspector, EmptyFragmentRunsNothing)
{
    Tools tools;
    const auto inspector = tools.inspector();
    // An empty fragment is contained in any path, so a plain search would match every process.
    EXPECT_EQ(inspector.processPaths({}), ProcessQuery<bool>::known(false));
    EXPECT_EQ(inspector.processes({}), ProcessQuery<std::vector<std::int32_t>>::known({}));
    EXPECT_TRUE(tools.ran.empty());
}

TEST(RunningProcessInspector, ProcessTableFailuresAreUnknown)
{
    // The second answer carries a full table with status 1: output from a failed ps must not be
    // used, even where it would match.
    for (const auto& answer : {std::optional<CaptureOutput>{}, std::optional(out(fixture("ps-pid-comm.txt"), 1))}) {
        Tools tools;
        tools.answers[psComm] = answer;
        tools.answers[psPidComm] = answer;
        const auto inspector = tools.inspector();
        EXPECT_EQ(inspector.processPaths(QStringLiteral("Cursor")), ProcessQuery<bool>::unknown());
        EXPECT_EQ(inspector.processes(QStringLiteral("Cursor")), ProcessQuery<std::vector<std::int32_t>>::unknown());
    }
}

TEST(RunningProcessInspector, ProcessRowsKeepPathsWithSpacesAndSkipWhatDoesNotParse)
{
    const auto entries = RunningProcessInspector::parseProcessTable(fixture("ps-pid-comm.txt"));
    // Only the gap after the pid separates fields; later spaces and parentheses belong to the
    // path.
    const std::vector<ProcessEntry> expected = {
        {1, QStringLiteral("/sbin/launchd")},
        {88, QStringLiteral("/usr/libexec/logd")},
        {412, QStringLiteral("/Applications/Some App.app/Contents/MacOS/Some App")},
        {5120, QStringLiteral("/Applications/Cursor.app/Contents/MacOS/Cursor")},
        {5121, QStringLiteral("/Applications/Cursor.app/Contents/Frameworks/Cursor Helper (Renderer).app/Contents/MacOS/"
                              "Cursor Helper (Renderer)")},
    };
    EXPECT_EQ(entries, expected);

    Tools tools;
    tools.answers[psPidComm] = out(fixture("ps-pid-comm.txt"));
    // The helper 5121 matches as well, because its path runs through the same bundle.
    EXPECT_EQ(tools.inspector().processes(QStringLiteral("/Cursor.app/")),
              (ProcessQuery<std::vector<std::int32_t>>::known({5120, 5121})));
    EXPECT_EQ(tools.ran, std::vector<CommandLine>{psPidComm});
}

TEST(RunningProcessInspector, ProcessIdsParseStrictly)
{
    Tools tools;
    // A sign is accepted, and 2147483647 is the largest 32-bit value. One more overflows, 12x has
    // a trailing letter and the last row uses Arabic-Indic digits, so those three rows are
    // dropped.
    tools.answers[psPidComm] = out(QStringLiteral("+7 /a\n-3 /a\n2147483647 /a\n2147483648 /a\n12x /a\n\u0661\u0662 /a\n"));
    EXPECT_EQ(tools.inspector().processes(QStringLiteral("/a")),
              (ProcessQuery<std::vector<std::int32_t>>::known({7, -3, 2147483647})));
}

TEST(RunningProcessInspector, OpenPathsListsTheNameLinesThatArePaths)
{
    Tools tools;
    // With -Fn lsof starts each line with a field letter; the expected paths come from n lines,
    // without that letter.
    tools.answers[{"/usr/sbin/lsof", "-p", "5120", "-Fn"}] = out(fixture("lsof-p-Fn.txt"));
    EXPECT_EQ(tools.inspector().openPaths(5120),
              (ProcessQuery<Paths>::known({"/Users/a/project", "/Applications/Cursor.app/Contents/MacOS/Cursor",
                                           "/dev/null", "/Users/a/file.txt",
                                           "/Users/a/Library/Application Support/Cursor/state.vscdb"})));
}

TEST(RunningProcessInspector, FailedLsofIsNoAnswerOnlyForAProcessThatIsGone)
{
    Tools tools;
    // Pids 10 and 11 get the same failed, silent run, so only the liveness callback can tell their
    // results apart.
    tools.answers[{"/usr/sbin/lsof", "-p", "10", "-Fn"}] = out({}, 1);
    tools.answers[{"/usr/sbin/lsof", "-p", "11", "-Fn"}] = out({}, 1);
    tools.answers[{"/usr/sbin/lsof", "-a", "-p", "10", "-d", "cwd", "-Fn"}] = out({}, 1);
    tools.answers[{"/usr/sbin/lsof", "-a", "-p", "11", "-d", "cwd", "-Fn"}] = out({}, 1);
    tools.alive = {{10, false}, {11, true}};
    const auto inspector = tools.inspector();
    EXPECT_EQ(inspector.openPaths(10), ProcessQuery<Paths>::known({}));
    EXPECT_EQ(inspector.openPaths(11), ProcessQuery<Paths>::unknown());
    EXPECT_EQ(inspector.openPaths(12), ProcessQuery<Paths>::unknown()); // lsof did not end normally
    using Folder = std::optional<std::filesystem::path>;
    // Known with nullopt says there is no folder to report, which differs from not being able to
    // tell.
    EXPECT_EQ(inspector.workingDirectories(10), ProcessQuery<Folder>::known(std::nullopt));
    EXPECT_EQ(inspector.workingDirectories(11), ProcessQuery<Folder>::unknown());
}

TEST(RunningProcessInspector, WorkingFolderIsTheFirstPathAfterTheCwdMarker)
{
    using Folder = std::optional<std::filesystem::path>;
    struct Case {
        QString output;
        ProcessQuery<Folder> expected;
    };
    // The second output has no fcwd line. In the third, the leading n is the field letter, leaving
    // "ot-a-path", which is not absolute. In the last, /elsewhere comes before the marker, x is
    // passed over, and /Users/b wins over the later /Users/c.
    const Case cases[] = {
        {fixture("lsof-cwd-Fn.txt"), ProcessQuery<Folder>::known(std::filesystem::path("/Users/a/project"))},
        {QStringLiteral("p77\nn/Users/a/project\n"), ProcessQuery<Folder>::known(std::nullopt)},
        {QStringLiteral("p77\nfcwd\nnot-a-path\n"), ProcessQuery<Folder>::known(std::nullopt)},
        {QStringLiteral("p77\nn/elsewhere\nfcwd\nx\nn/Users/b\nn/Users/c\n"), ProcessQuery<Folder>::known(std::filesystem::path("/Users/b"))},
    };
    for (const auto& c : cases) {
        Tools tools;
        tools.answers[{"/usr/sbin/lsof", "-a", "-p", "77", "-d", "cwd", "-Fn"}] = out(c.output);
        EXPECT_EQ(tools.inspector().workingDirectories(77), c.expected) << c.output.toStdString();
    }
}

TEST(RunningProcessInspector, PidsUsingOnlyAsksAboutFoldersAndRegularFiles)
{
    test::TempDir dir;
    const auto folder = dir.makeDir("folder");
    const auto file = dir.writeFile("file.txt", "x");
    // The link leads to a regular file that would be accepted under its own path, so the refusal
    // below concerns the link itself.
    std::filesystem::create_symlink(file, dir / "link");

    Tools tools;
    // A folder is asked about with +D, which descends into it; a file is passed by path alone.
    tools.answers[{"/usr/sbin/lsof", "-t", "+D", folder.native()}] = out(QStringLiteral("812\n"));
    tools.answers[{"/usr/sbin/lsof", "-t", file.native()}] = out({}, 1);
    const auto inspector = tools.inspector();
    EXPECT_EQ(inspector.pidsUsing(folder), ProcessQuery<bool>::known(true));
    EXPECT_EQ(inspector.pidsUsing(file), ProcessQuery<bool>::known(false));
    EXPECT_EQ(tools.ran.size(), 2u);
    EXPECT_EQ(inspector.pidsUsing(dir / "link"), ProcessQuery<bool>::unknown());
    EXPECT_EQ(inspector.pidsUsing(dir / "missing"), ProcessQuery<bool>::unknown());
    EXPECT_EQ(inspector.pidsUsing("relative/folder"), ProcessQuery<bool>::unknown());
    // A run without a recorded answer would give unknown too, so only the unchanged count shows
    // that the last three paths were refused before lsof started.
    EXPECT_EQ(tools.ran.size(), 2u);
}

TEST(RunningProcessInspector, PidsUsingReadsStatusAndOutputTogether)
{
    test::TempDir dir;
    const auto file = dir.writeFile("file.txt", "x");
    struct Case {
        std::optional<CaptureOutput> output;
        ProcessQuery<bool> expected;
    };
    // Status 1 is accepted beside 0, since lsof can return it while still listing pids. Pids alone
    // mean true under either status. Blank output means false only with status 1 and no error
    // text; with status 0 it contradicts itself. One word that is not a pid spoils the whole
    // answer.
    const Case cases[] = {
        {out(QStringLiteral("812\n")), ProcessQuery<bool>::known(true)},
        {out({}), ProcessQuery<bool>::unknown()},
        {out(QStringLiteral("812\nword\n")), ProcessQuery<bool>::unknown()},
        {out(QStringLiteral("812"), 1), ProcessQuery<bool>::known(true)},
        {out({}, 1), ProcessQuery<bool>::known(false)},
        {out(QStringLiteral(" \n\t\n"), 1), ProcessQuery<bool>::known(false)},
        {out(QStringLiteral("busy\n"), 1), ProcessQuery<bool>::unknown()},
        // lsof fails with status 1 too; a run that complained is no answer.
        {out({}, 1, QStringLiteral("lsof: status error on /x: Permission denied\n")), ProcessQuery<bool>::unknown()},
        {out({}, 1, QStringLiteral("lsof: WARNING: can't stat() fuse file system /run/user/1000/doc\n")),
         ProcessQuery<bool>::unknown()},
        {out(QStringLiteral("812\n"), 2), ProcessQuery<bool>::unknown()},
        {std::nullopt, ProcessQuery<bool>::unknown()},
    };
    for (const auto& c : cases) {
        Tools tools;
        tools.answers[{"/usr/sbin/lsof", "-t", file.native()}] = c.output;
        EXPECT_EQ(tools.inspector().pidsUsing(file), c.expected)
            << (c.output ? c.output->stdout_.toStdString() + "|" + std::to_string(c.output->status) : "none");
    }
}

TEST(RunningProcessInspector, RunningAppsComeFromTheWorkspaceList)
{
    Tools tools;
    EXPECT_TRUE(tools.inspector().runningApps().empty());
    const std::vector<RunningApp> apps = {{std::nullopt, {}, 4}, {QStringLiteral("com.example.app"), QStringLiteral("Example"), 9}};
    // The list must come back in order and unfiltered, including the entry whose first field is
    // nullopt.
    const RunningProcessInspector inspector({}, {}, [&] { return apps; });
    EXPECT_EQ(inspector.runningApps(), apps);
}

TEST(CaptureOutput, RunsToolsDirectlyAndKeepsOnlyNormalExits)
{
    // The shell's printf turns \377 into the byte 0xFF, which is not valid UTF-8 and decodes to
    // U+FFFD. Status 4 is still a normal exit, so the output is kept.
    EXPECT_EQ(captureOutput("/bin/sh", {"-c", "printf 'out\\377'; echo err >&2; exit 4"}),
              (CaptureOutput{4, QStringLiteral("out\uFFFD"), QStringLiteral("err\n")}));
    // The shell signals itself through $$, so it ends without an exit status.
    EXPECT_EQ(captureOutput("/bin/sh", {"-c", "kill -TERM $$"}), std::nullopt);
    EXPECT_EQ(captureOutput("/nonexistent/ps", {}), std::nullopt);
    EXPECT_EQ(captureOutput("sh", {"-c", "true"}), std::nullopt); // no search path
}

TEST(CaptureOutput, ProcessIsAliveUntilReaped)
{
    EXPECT_TRUE(processIsAlive(::getpid()));
    pid_t pid = 0;
    // posix_spawn takes pointers to non-const char, which a string literal does not convert to,
    // hence the array.
    char arg0[] = "/bin/true";
    char* argv[] = {arg0, nullptr};
    ASSERT_EQ(::posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ), 0);
    int status = 0;
    // An exited child keeps its pid until it is waited for, so the check below must come after
    // this call.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_FALSE(processIsAlive(pid));
}
