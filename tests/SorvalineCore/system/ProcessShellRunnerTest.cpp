/*
 * Starts real programs through ProcessShellRunner, such as /bin/sh scripts, and checks the status,
 * the two streams or the ShellError that comes back. SignalLog and runnerWith replace the runner's
 * signal sender with one that records and forwards, so a test can tell which signals a timeout led
 * to. recordingPid, recordedPid and isGone work as a chain: the child writes its id, the test
 * reads it back and then asks the kernel whether that process still exists. Some tests change
 * state of the whole process, such as variables or the SIGCHLD action, and put it back before
 * their first check of the outcome.
 */
#include "platform/macos/RunningProcessInspector.h"
#include "system/ProcessShellRunner.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <fstream>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

using namespace sorvaline;
using namespace std::chrono_literals;

namespace {

// Errors carry the program as it was given, so this same string is used again in the expected
// timedOut(sh) and outputTooLarge(sh).
const QString sh = QStringLiteral("/bin/sh");

// Signals the runner sends, passed on to the real kill so the child really gets them.
struct SignalLog {
    // Held for writing and for reading sentSignals, so the log holds up whichever thread the
    // sender is called from.
    std::mutex mutex;
    std::vector<int> sentSignals;

    // The returned function keeps a pointer to this log, so the log must outlive the runner that
    // holds it; the tests declare the log first.
    ProcessShellRunner::SignalSender sender()
    {
        return [this](std::int32_t pid, std::int32_t signal) {
            {
                // The signal is recorded before it is sent, and the lock is released before the
                // system call. A signal that finds no process is therefore still counted.
                std::lock_guard lock(mutex);
                sentSignals.push_back(signal);
            }
            ::kill(pid, signal);
        };
    }
    std::vector<int> sent()
    {
        std::lock_guard lock(mutex);
        return sentSignals;
    }
};

// killGrace is the wait between SIGTERM and SIGKILL. The short default keeps the tests that get as
// far as SIGKILL quick.
ProcessShellRunner runnerWith(SignalLog& log, double killGrace = 0.3)
{
    ProcessShellRunner runner;
    runner.killGrace = killGrace;
    runner.sendSignal = log.sender();
    return runner;
}

ShellOutcome script(const ProcessShellRunner& runner, const QString& text)
{
    return runner.run(sh, {QStringLiteral("-c"), text});
}

// A child that writes its id to `file` first, then becomes `then`.
QString recordingPid(const std::filesystem::path& file, const QString& then)
{
    // exec keeps the shell's process id, so the id written by echo $$ is also that of the program
    // that follows. The path stands in single quotes and must not contain one. Both values go into
    // one arg() call, so a "%2" inside the path is not taken for a placeholder.
    return QStringLiteral("echo $$ > '%1'; exec %2").arg(QString::fromStdString(file.native()), then);
}

pid_t recordedPid(const std::filesystem::path& file)
{
    std::ifstream in(file);
    pid_t pid = 0;
    in >> pid;
    // Zero when the file is missing or holds no number. Callers must check for that before isGone,
    // since kill with id 0 addresses the test's own process group.
    return pid;
}

// Neither running nor a zombie waiting to be collected.
bool isGone(pid_t pid)
{
    // Signal 0 delivers nothing and only asks whether the id exists. A zombie keeps its id until
    // its parent waits for it, so ESRCH shows that the child was collected as well as ended. Other
    // errors, such as EPERM, mean that the process is there.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

TEST(ProcessShellRunner, ReadyMadeRunnersHaveTheirTimeouts)
{
    EXPECT_EQ(ProcessShellRunner().timeout, 60.0);
    EXPECT_EQ(ProcessShellRunner::standard().timeout, 60.0);
    EXPECT_EQ(ProcessShellRunner::withoutTimeout().timeout, std::nullopt);
    EXPECT_EQ(ProcessShellRunner::standard().killGrace, 2.0);

    // No limit and a limit of zero are both valid here and are kept as given.
    EXPECT_EQ(ProcessShellRunner::make(std::nullopt)->timeout, std::nullopt);
    EXPECT_EQ(ProcessShellRunner::make(0.0)->timeout, 0.0);
    for (const double bad : {-1.0, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_EQ(ProcessShellRunner::make(bad).error(), ShellError::invalidTimeout()) << bad;
}

TEST(ProcessShellRunner, ExitStatusAndStreamsArePassedThrough)
{
    const ProcessShellRunner runner;
    // A status other than zero is still a result: the call succeeds and holds 3, and only the
    // caller can say whether that is a failure.
    EXPECT_EQ(script(runner, QStringLiteral("printf out; exit 3")), (ShellResult{3, QStringLiteral("out"), {}}));
    EXPECT_EQ(script(runner, QStringLiteral("echo broken >&2; exit 1")),
              (ShellResult{1, {}, QStringLiteral("broken\n")}));
}

TEST(ProcessShellRunner, ChildKilledByASignalReportsTheSignalNumber)
{
    const auto outcome = script(ProcessShellRunner(), QStringLiteral("kill -9 $$"));
    ASSERT_TRUE(outcome);
    // The bare signal number, not the 128 + 9 = 137 that a shell would report for a killed
    // command.
    EXPECT_EQ(outcome->status, 9);
}

TEST(ProcessShellRunner, AStatusReapedElsewhereIsAnErrorNotSuccess)
{
    // With SIGCHLD ignored the kernel reaps children itself, so the exit status cannot be known.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &previous), 0);
    // The previous action is restored right after this call, before any ASSERT can leave the test;
    // otherwise later tests would run with SIGCHLD still ignored and lose their exit statuses.
    const auto outcome = script(ProcessShellRunner(), QStringLiteral("exit 3"));
    ::sigaction(SIGCHLD, &previous, nullptr);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, ShellError::Kind::launchFailed);
}

TEST(ProcessShellRunner, LargeOutputOnEitherStreamIsReadCompletely)
{
    const ProcessShellRunner runner;
    // 10 MiB is far more than a pipe holds, so a runner that waited for the exit before reading
    // would leave the child blocked in its write. It is also below the default output limit.
    // Turning the zero bytes into "e" lets the count below show that each byte arrived intact.
    const auto errOnly = script(runner, QStringLiteral("head -c 10485760 /dev/zero | tr '\\000' e >&2"));
    ASSERT_TRUE(errOnly);
    EXPECT_EQ(errOnly->status, 0);
    EXPECT_TRUE(errOnly->stdout_.isEmpty());
    ASSERT_EQ(errOnly->stderr_.size(), 10485760);
    EXPECT_EQ(errOnly->stderr_.count(u'e'), 10485760);

    // Both pipes full at once: neither stream may block the other.
    const auto both = script(runner, QStringLiteral("i=0; while [ $i -lt 8 ]; do "
                                                    "head -c 262144 /dev/zero | tr '\\000' o; "
                                                    "head -c 262144 /dev/zero | tr '\\000' e >&2; i=$((i+1)); done"));
    ASSERT_TRUE(both);
    // Eight rounds of 262144 bytes make 2097152 on each stream. One round alone overfills a pipe,
    // so reading one stream to its end before the other would deadlock.
    EXPECT_EQ(both->stdout_.size(), 8 * 262144);
    EXPECT_EQ(both->stderr_.size(), 8 * 262144);
}

TEST(ProcessShellRunner, EndlessOutputOnEitherStreamEndsInAnErrorWithTheChildCollected)
{
    EXPECT_EQ(ProcessShellRunner().outputLimit, std::size_t(64) * 1024 * 1024);
    test::TempDir dir;
    for (const QString& endless : {QStringLiteral("cat /dev/zero"), QStringLiteral("yes >&2")}) {
        const auto pidFile = dir / "pid";
        // Through exec the endless program is the runner's direct child, so the recorded id is
        // that of the process that has to be gone. The second round overwrites the id of the
        // first.
        const auto outcome = script(ProcessShellRunner(), recordingPid(pidFile, endless));
        ASSERT_FALSE(outcome) << endless.toStdString();
        EXPECT_EQ(outcome.error(), ShellError::outputTooLarge(sh)) << endless.toStdString();
        const pid_t pid = recordedPid(pidFile);
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(isGone(pid)) << endless.toStdString();
    }
}

TEST(ProcessShellRunner, OutputUpToTheLimitIsKeptAndOneByteMoreIsRefused)
{
    ProcessShellRunner runner;
    // The limit is inclusive and covers both streams: 100000 bytes on standard output pass, 100001
    // on standard error are refused as a whole, with no shortened result.
    runner.outputLimit = 100000;
    const auto atLimit = script(runner, QStringLiteral("head -c 100000 /dev/zero | tr '\\000' a"));
    ASSERT_TRUE(atLimit);
    EXPECT_EQ(atLimit->stdout_.size(), 100000);
    const auto over = script(runner, QStringLiteral("head -c 100001 /dev/zero | tr '\\000' a >&2"));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind, ShellError::Kind::outputTooLarge);
}

TEST(ProcessShellRunner, AnExceptionInTheMiddleOfACallStillKillsAndCollectsTheChild)
{
    test::TempDir dir;
    const auto pidFile = dir / "pid";
    ProcessShellRunner runner;
    // Called once the 2 s limit runs out on a child that would sleep for 30 s. It throws without
    // sending anything, so the child's end must come from the runner's own cleanup while the
    // exception passes through.
    runner.sendSignal = [](std::int32_t, std::int32_t) { throw std::runtime_error("signal sender failed"); };
    EXPECT_THROW((void)runner.runWithLimit(sh, {QStringLiteral("-c"), recordingPid(pidFile, QStringLiteral("sleep 30"))},
                                           std::nullopt, 2s),
                 std::runtime_error);
    const pid_t pid = recordedPid(pidFile);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(isGone(pid));
}

TEST(ProcessShellRunner, StandardInputIsEmptyAndEnvironmentInherited)
{
    ::setenv("SORVALINE_RUNNER_PROBE", "inherited", 1);
    // cat ends at once only if standard input is empty. Input inherited from the test would show
    // up before "inherited" or keep cat waiting.
    const auto outcome = script(ProcessShellRunner(), QStringLiteral("cat; printf '%s' \"$SORVALINE_RUNNER_PROBE\""));
    ::unsetenv("SORVALINE_RUNNER_PROBE");
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->stdout_, QStringLiteral("inherited"));
}

TEST(ProcessShellRunner, OnlyTheThreeStreamsReachTheChild)
{
    // A descriptor without close-on-exec, as a library or our own launcher may leave one.
    const int plain = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(plain, 0);
    // F_DUPFD returns the lowest free descriptor from 200 up, without close-on-exec. So high a
    // number cannot be mistaken for one of the streams or for a low descriptor that the shell
    // opens for itself.
    const int high = ::fcntl(plain, F_DUPFD, 200);
    ::close(plain);
    ASSERT_GE(high, 0);
    // The shell looks itself up in /proc, which shows what it really holds open. The inherited
    // descriptor would add a fourth line to the output.
    const auto outcome = script(ProcessShellRunner(), QStringLiteral("for fd in 0 1 2 %1; do [ -e /proc/$$/fd/$fd ] && echo $fd; done; true").arg(high));
    ::close(high);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->stdout_, QStringLiteral("0\n1\n2\n"));
}

TEST(ProcessShellRunner, WorkingFolderIsUsedAndAMissingOneFailsTheLaunch)
{
    test::TempDir dir;
    const auto inFolder = ProcessShellRunner().run(sh, {QStringLiteral("-c"), QStringLiteral("pwd -P")}, dir.path());
    ASSERT_TRUE(inFolder);
    // A temporary folder may be reached through a symbolic link. pwd -P prints the resolved path,
    // so the expected one is resolved too.
    EXPECT_EQ(inFolder->stdout_.trimmed().toStdString(), std::filesystem::canonical(dir.path()).native());

    const auto missing = ProcessShellRunner().run(sh, {QStringLiteral("-c"), QStringLiteral("true")}, dir / "gone");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, ShellError::Kind::launchFailed);
    // The detail begins with the program even when the working folder is what is missing.
    EXPECT_TRUE(missing.error().detail.startsWith(QStringLiteral("/bin/sh: ")));
}

TEST(ProcessShellRunner, MissingExecutableIsALaunchFailure)
{
    const auto outcome = ProcessShellRunner().run(QStringLiteral("/nonexistent/tool"), {});
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, ShellError::Kind::launchFailed);
    EXPECT_TRUE(outcome.error().detail.startsWith(QStringLiteral("/nonexistent/tool: "))) << outcome.error().detail.toStdString();
}

TEST(ProcessShellRunner, AWordWithANulIsRefusedRatherThanCutShort)
{
    test::TempDir dir;
    const QString cut = QString::fromStdString((dir / "kept").native());
    // A program's arguments end at the first NUL, so passing this on would make touch create
    // "kept", a different file from the one asked for. That "kept" does not exist afterwards shows
    // that touch was not run with the shortened name.
    const QString withNul = cut + QChar(0) + QStringLiteral("/../other");
    const auto outcome = ProcessShellRunner().run(QStringLiteral("/usr/bin/touch"), {withNul});
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, ShellError::Kind::launchFailed);
    EXPECT_FALSE(std::filesystem::exists(dir / "kept"));
    // The length 9 counts the eight characters of "echo ran" and the NUL; without it the string
    // would stop before the NUL and the case would test nothing.
    EXPECT_EQ(captureOutput("/bin/sh", {"-c", std::string("echo ran\0", 9)}), std::nullopt);
}

TEST(ProcessShellRunner, BareNamesAreLookedUpOnTheSearchPathOnly)
{
    const ProcessShellRunner runner;
    // The word after the -c script becomes $0, so "named" in the output shows that the arguments
    // arrive unchanged and in order.
    const auto found = runner.run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $0"), QStringLiteral("named")});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->stdout_, QStringLiteral("named\n"));

    // A bare name that is not found gives a result with status 127, as a shell would, while a
    // missing path such as /nonexistent/tool is a launchFailed error. Callers have to handle both.
    const auto missing = runner.run(QStringLiteral("sorvaline-no-such-tool"), {});
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 127);
    EXPECT_FALSE(missing->stderr_.isEmpty());

    // Through env, these names would set a variable or an option and run the next argument.
    for (const QString& name : {QStringLiteral("A=B"), QStringLiteral("-i")}) {
        const auto outcome = runner.run(name, {sh, QStringLiteral("-c"), QStringLiteral("echo ran")});
        ASSERT_TRUE(outcome) << name.toStdString();
        EXPECT_EQ(outcome->status, 127) << name.toStdString();
        EXPECT_TRUE(outcome->stdout_.isEmpty()) << name.toStdString();
    }
}

TEST(ProcessShellRunner, BadLimitsAreRefusedBeforeAnythingStarts)
{
    test::TempDir dir;
    const auto marker = dir / "started";
    const QStringList args{QStringLiteral("-c"), QStringLiteral("touch ") + QString::fromStdString(marker.native())};
    // -0.0 is here because it is not less than zero and slips past a plain sign check. NaN makes
    // each ordering comparison false, so it needs a check that fails unless the value is proved
    // good.
    for (const double bad : {-1.0, -0.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        const auto outcome = ProcessShellRunner().runWithLimit(sh, args, std::nullopt, std::chrono::duration<double>(bad));
        ASSERT_FALSE(outcome) << bad;
        EXPECT_EQ(outcome.error(), ShellError::invalidTimeout()) << bad;
    }
    EXPECT_FALSE(std::filesystem::exists(marker));

    // 1e-18 s is positive but shorter than a nanosecond, so it can round to zero when turned into
    // clock ticks. It must still count as a valid limit; whether the child ends in time or is
    // timed out is left open.
    const auto tiny = ProcessShellRunner().runWithLimit(sh, {QStringLiteral("-c"), QStringLiteral("true")}, std::nullopt,
                                                        std::chrono::duration<double>(1e-18));
    EXPECT_TRUE(tiny || tiny.error().kind != ShellError::Kind::invalidTimeout);
}

TEST(ProcessShellRunner, ChildThatObeysTerminateIsStoppedWithoutKill)
{
    SignalLog log;
    // The grace ends as soon as the child does; a short one would ask a busy machine to end it in time.
    const auto outcome = runnerWith(log, 60.0).runWithLimit(sh, {QStringLiteral("-c"), QStringLiteral("exec sleep 30")},
                                                            std::nullopt, 200ms);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), ShellError::timedOut(sh));
    // exec makes sleep the process that is signalled, so SIGTERM ends it and also closes the
    // output. A SIGKILL in the log would mean that the runner had not noticed the exit within the
    // grace.
    EXPECT_EQ(log.sent(), std::vector<int>{SIGTERM});
}

TEST(ProcessShellRunner, ChildThatIgnoresTerminateIsKilled)
{
    test::TempDir dir;
    const auto armed = dir / "armed";
    SignalLog log;
    ProcessShellRunner runner = runnerWith(log);
    // Terminate only once the child has said it ignores it, however slowly the shell starts.
    const auto forward = runner.sendSignal;
    runner.sendSignal = [&](std::int32_t pid, std::int32_t signal) {
        // The wait is bounded, so a shell that never creates the file makes the test fail instead
        // of hang. SIGKILL does not wait at all.
        const auto until = std::chrono::steady_clock::now() + 1min;
        while (signal == SIGTERM && !std::filesystem::exists(armed) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        forward(pid, signal);
    };
    // The trap is set before the file is created, so once "armed" exists SIGTERM has no effect on
    // the shell. The relative name works because the script runs in dir.path(), where the sender
    // looks for it.
    const auto outcome = runner.runWithLimit(
        sh, {QStringLiteral("-c"), QStringLiteral("trap '' TERM; : > armed; while :; do sleep 0.05; done")}, dir.path(),
        300ms);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), ShellError::timedOut(sh));
    EXPECT_EQ(log.sent(), (std::vector<int>{SIGTERM, SIGKILL}));
}

TEST(ProcessShellRunner, DescendantHoldingTheOutputPastTheDeadlineTimesOutWithoutSignals)
{
    test::TempDir dir;
    // The case needs the shell itself ended by the deadline, which a busy machine may put off past a
    // short one: a run whose shell was still running when signalled is tried again with a longer limit.
    for (auto limit = 300ms;; limit *= 2) {
        SignalLog log;
        bool stillRan = false;
        ProcessShellRunner runner = runnerWith(log);
        const auto forward = runner.sendSignal;
        runner.sendSignal = [&](std::int32_t pid, std::int32_t signal) {
            siginfo_t info {};
            // WNOWAIT looks at the child without collecting it, which would take the exit status
            // away from the runner. With WNOHANG, a return of 0 and si_pid still 0 means that the
            // child has not ended.
            stillRan = stillRan || (::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0);
            forward(pid, signal);
        };
        // The descendant holds the output until the test lets it go.
        const QString release = QStringLiteral("release-") + QString::number(limit.count());
        const auto outcome = runner.runWithLimit(
            sh, {QStringLiteral("-c"), QStringLiteral("(until [ -e %1 ]; do sleep 0.05; done; echo late) & echo early").arg(release)},
            dir.path(), limit);
        // Written before any check can leave the test, as the descendant loops until it sees this
        // file and would otherwise go on after the test.
        dir.writeFile(release.toStdString(), "");
        // The limit doubles from 300 ms, so the last try runs with 76.8 s, the first value not
        // below 60 s, and its outcome is judged whatever happened.
        if (stillRan && limit < 60s)
            continue;
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error(), ShellError::timedOut(sh));
        EXPECT_TRUE(log.sent().empty());
        break;
    }
}

TEST(ProcessShellRunner, WithoutLimitADescendantHoldingTheOutputCannotHangTheCall)
{
    SignalLog log;
    ProcessShellRunner runner = ProcessShellRunner::withoutTimeout();
    runner.sendSignal = log.sender();
    // How long the output may stay open once the shell has ended. The background sleep holds it
    // for 6 s, well past this, so the call ends in timedOut although the runner has no time limit.
    // The log stays empty because the shell is already gone.
    runner.outputGraceAfterExit = 1.0;
    const auto outcome = script(runner, QStringLiteral("sleep 6 & echo early"));
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), ShellError::timedOut(sh));
    EXPECT_TRUE(log.sent().empty());

    // A descendant that lets go of the output in time does not matter.
    const auto quick = script(runner, QStringLiteral("(sleep 0.05) & echo done"));
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->stdout_, QStringLiteral("done\n"));
}

TEST(ProcessShellRunner, InvalidUtf8BecomesReplacementCharacters)
{
    const auto outcome = script(ProcessShellRunner(), QStringLiteral("printf 'a\\377b\\341\\200c'"));
    ASSERT_TRUE(outcome);
    // Byte 377 (octal) can never occur in UTF-8 and becomes one replacement. 341 200 begins a
    // three-byte character that "c" cuts off, so those two bytes together become one as well.
    EXPECT_EQ(outcome->stdout_, QStringLiteral("a\uFFFDb\uFFFDc"));
}

TEST(ProcessShellRunner, StandardOutputIsAlsoKeptByteForByte)
{
    const auto outcome = script(ProcessShellRunner(), QStringLiteral("printf 'a\\377b\\341\\200c\\000d'; printf 'e\\377' >&2"));
    ASSERT_TRUE(outcome);
    // The length is given because the bytes include a NUL, where the array would otherwise end: a,
    // 377, b, 341, 200, c, 000 and d make 8.
    EXPECT_EQ(outcome->stdoutBytes, QByteArray("a\377b\341\200c\000d", 8));
    EXPECT_EQ(outcome->stderr_, QStringLiteral("e\uFFFD"));
    // A result made from text has that text's bytes.
    EXPECT_EQ(ShellResult(0, QStringLiteral("caf\u00e9"), {}).stdoutBytes, QByteArray("caf\xc3\xa9"));
}

TEST(ProcessShellRunner, DecodingReplacesEachMaximalIllFormedSubpart)
{
    struct Case {
        QByteArray bytes;
        QString text;
    };
    // In the long row, F1 80 80, E1 80 and C2 are three cut-off sequences, hence three
    // replacements between a and b. The lone 80 gives one, and 80 BF gives two. E2 82 at the very
    // end of the input is one cut-off sequence too. Spaces and line ends come through untrimmed.
    const Case cases[] = {
        {{}, {}},
        {"plain", QStringLiteral("plain")},
        {"\xC3\xA9\xF0\x9F\x98\x80", QStringLiteral("\u00E9") + QString::fromUcs4(U"\U0001F600", 1)},
        // The Unicode standard's own example: a truncated sequence is one replacement, stray
        // continuation bytes one each.
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         QStringLiteral("a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd")},
        // Surrogates, overlong forms and values above U+10FFFF are ill-formed byte by byte.
        {"\xED\xA0\x80", QStringLiteral("\uFFFD\uFFFD\uFFFD")},
        {"\xC0\xAF", QStringLiteral("\uFFFD\uFFFD")},
        {"\xF4\x90\x80\x80", QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD")},
        {"\xE2\x82", QStringLiteral("\uFFFD")},
        {"  \r\n", QStringLiteral("  \r\n")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcessShellRunner::decodeOutput(c.bytes), c.text) << c.bytes.toHex().toStdString();
}

TEST(ProcessShellRunner, EnvironmentChangeDropsAndSetsVariablesForThatCallOnly)
{
    ::setenv("SORVALINE_TEST_DROP", "1", 1);
    ::setenv("SORVALINE_TEST_PREFIX_A", "1", 1);
    ::setenv("SORVALINE_TEST_KEEP", "kept", 1);
    ProcessShellRunner runner;
    // The three parts are exact names to drop, prefixes to drop and variables to set. The prefix
    // SORVALINE_TEST_PREFIX takes SORVALINE_TEST_PREFIX_A with it, while SORVALINE_TEST_KEEP
    // matches neither list and is inherited.
    const EnvironmentChange change{{"SORVALINE_TEST_DROP"}, {"SORVALINE_TEST_PREFIX"}, {{"SORVALINE_TEST_SET", "0"}}};
    const auto changed = runner.runWithEnvironment(QStringLiteral("/usr/bin/env"), {}, change);
    // Run second, on the same runner and with the variables still set, so a change that outlived
    // its call would show here.
    const auto plain = runner.run(QStringLiteral("/usr/bin/env"), {});
    ::unsetenv("SORVALINE_TEST_DROP");
    ::unsetenv("SORVALINE_TEST_PREFIX_A");
    ::unsetenv("SORVALINE_TEST_KEEP");
    ASSERT_TRUE(changed);
    ASSERT_TRUE(plain);
    const QStringList lines = changed->stdout_.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_FALSE(changed->stdout_.contains(QStringLiteral("SORVALINE_TEST_DROP=")));
    EXPECT_FALSE(changed->stdout_.contains(QStringLiteral("SORVALINE_TEST_PREFIX_A=")));
    EXPECT_TRUE(lines.contains(QStringLiteral("SORVALINE_TEST_KEEP=kept")));
    EXPECT_TRUE(lines.contains(QStringLiteral("SORVALINE_TEST_SET=0")));
    EXPECT_TRUE(plain->stdout_.contains(QStringLiteral("SORVALINE_TEST_DROP=1")));
    EXPECT_FALSE(plain->stdout_.contains(QStringLiteral("SORVALINE_TEST_SET=")));
}
