/*
 * Checks how two admin runners start a command with raised rights, using a FakeShell that records
 * calls and returns scripted outcomes. The AppleScript runner packs the command into one script
 * string for osascript, so its words go through shell quoting and then AppleScript escaping; the
 * pkexec runner passes an argument vector and accepts only listed programs. Both strip a final
 * line feed from the output, drop error text on success and turn failures into an AdminError. One
 * test also hands a generated command to a real shell.
 */
#include "platform/linux/PkexecAdminRunner.h"
#include "platform/macos/AppleScriptAdminRunner.h"
#include "system/ProcessShellRunner.h"
#include "texts/Copy.h"

#include "FakeShell.h"

#include <gtest/gtest.h>

using namespace sorvaline;
using test::FakeShell;

namespace {

const QString osascript = QStringLiteral("/usr/bin/osascript");
const QString tmutil = QStringLiteral("/usr/bin/tmutil");

// The shell is declared before the runner because members are initialised in that order and the
// runner is built from it. Both share the one fake, so a test can script answers and read calls
// after the runner is made.
struct Harness {
    std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
    AppleScriptAdminRunner runner{shell, Copy::snapshotAdminPurpose()};

    // The script handed to osascript by the one call made so far.
    QString script() const
    {
        // The ASSERT macros return without a value and cannot be used in a function that returns a
        // QString. The checks are therefore EXPECTs, with an explicit return before calls[0] when
        // nothing was recorded; value() gives an empty string for a missing argument.
        const auto calls = shell->calls();
        EXPECT_EQ(calls.size(), 1u);
        if (calls.empty())
            return {};
        EXPECT_EQ(calls[0].program, osascript);
        EXPECT_EQ(calls[0].arguments.size(), 2);
        EXPECT_EQ(calls[0].arguments.value(0), QStringLiteral("-e"));
        return calls[0].arguments.value(1);
    }
};

// What AppleScript makes of the string literal in a script: the shell command it would run.
QString shellCommandOf(const QString& script)
{
    const QString head = QStringLiteral("do shell script \"");
    // The search includes the closing quote and the words after it, so escaped quotes inside the
    // command do not end the literal early.
    const qsizetype end = script.indexOf(QStringLiteral("\" with administrator privileges with prompt \""));
    QString literal = script.mid(head.size(), end - head.size());
    QString command;
    for (qsizetype i = 0; i < literal.size(); ++i) {
        // A backslash is dropped and the character after it is taken as it stands, so two
        // backslashes give one and \" gives a quote. The bounds check keeps a lone backslash at
        // the very end.
        if (literal[i] == u'\\' && i + 1 < literal.size())
            ++i;
        command.append(literal[i]);
    }
    return command;
}

} // namespace

TEST(AppleScriptAdminRunner, ScriptQuotesEveryWordAndNamesThePurpose)
{
    Harness h;
    h.shell->onProgram(osascript, FakeShell::result(QStringLiteral("done\n")));
    ASSERT_TRUE(h.runner.run(tmutil, {QStringLiteral("deletelocalsnapshots"), QStringLiteral("2024-05-01-101500")}));
    EXPECT_EQ(h.script(), QStringLiteral("do shell script \"'/usr/bin/tmutil' 'deletelocalsnapshots' '2024-05-01-101500'\" "
                                         "with administrator privileges with prompt \"Sorvaline needs your administrator "
                                         "password to remove a local Time Machine snapshot.\""));
}

TEST(AppleScriptAdminRunner, QuotesSurviveBothLanguages)
{
    // The shell form of it's is 'it'\''s': close the quote, add an escaped one, open it again.
    // AppleScript escaping then doubles the backslash, which is written as four in this C++
    // literal.
    EXPECT_EQ(AppleScriptAdminRunner::script(QStringLiteral("/bin/x"), {QStringLiteral("it's")}, QStringLiteral("p")),
              QStringLiteral("do shell script \"'/bin/x' 'it'\\\\''s'\" with administrator privileges with prompt \"p\""));
    // With no arguments the command is just the quoted program, without a trailing space. The
    // prompt is an AppleScript literal too, so its quotes need escaping as well.
    EXPECT_EQ(AppleScriptAdminRunner::script(QStringLiteral("/bin/x"), {}, QStringLiteral("say \"hi\"")),
              QStringLiteral("do shell script \"'/bin/x'\" with administrator privileges with prompt \"say \\\"hi\\\"\""));

    // Undo the AppleScript escaping as AppleScript would and hand the command to a real shell:
    // every argument must arrive exactly as given.
    const QStringList arguments{QStringLiteral("%s|"), QStringLiteral("it's"), QStringLiteral("a \"b\" \\c"),
                                QStringLiteral("$HOME `id` *"), QStringLiteral("two\nlines")};
    // printf repeats its format for each further argument, so "%s|" prints a bar after every one
    // and shows where it ended. An unquoted $HOME, backtick or * would be expanded by the shell
    // and change the output.
    const QString script = AppleScriptAdminRunner::script(QStringLiteral("printf"), arguments, QStringLiteral("p"));
    const auto outcome = ProcessShellRunner().run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), shellCommandOf(script)});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->stdout_, QStringLiteral("it's|a \"b\" \\c|$HOME `id` *|two\nlines|"));
}

TEST(AppleScriptAdminRunner, OutputLosesOneTrailingLineFeedAndErrorsAreDropped)
{
    struct Case {
        QString stdout_;
        QString expected;
    };
    // Just one line feed goes: "word\n\n" keeps its first one, and "word\r\n" stays whole because
    // a carriage return comes before the line feed.
    const Case cases[] = {
        {QStringLiteral("word\n"), QStringLiteral("word")},
        {QStringLiteral("word\n\n"), QStringLiteral("word\n")},
        {QStringLiteral("word\r\n"), QStringLiteral("word\r\n")},
        {QStringLiteral("word"), QStringLiteral("word")},
        {{}, {}},
    };
    for (const auto& c : cases) {
        Harness h;
        h.shell->onProgram(osascript, FakeShell::result(c.stdout_, QStringLiteral("warning")));
        EXPECT_EQ(h.runner.run(tmutil, {}), (ShellResult{0, c.expected, {}})) << c.stdout_.toStdString();
    }
}

TEST(AppleScriptAdminRunner, FailuresAreReadFromTheErrorOutput)
{
    struct Case {
        std::int32_t status;
        QString stderr_;
        AdminError expected;
    };
    // The number in the final brackets decides: -128 means cancelled, while others give the text
    // between "execution error: " and those brackets. A number too large to parse leaves the whole
    // text as the message. Text without the marker is trimmed and used, and blank text falls back
    // to the exit status.
    const Case cases[] = {
        {1, QStringLiteral("0:120: execution error: User canceled. (-128)\n"), AdminError::cancelled()},
        {1, QStringLiteral("0:120: execution error: rm: /x: Operation not permitted (1)\n"),
         AdminError::failed(QStringLiteral("rm: /x: Operation not permitted"))},
        // The message runs up to the last " (" before the number.
        {1, QStringLiteral("execution error: failed (in part) here (5)"), AdminError::failed(QStringLiteral("failed (in part) here"))},
        {1, QStringLiteral("  something else went wrong \n"), AdminError::failed(QStringLiteral("something else went wrong"))},
        {1, QStringLiteral("execution error: huge (99999999999999999999)"),
         AdminError::failed(QStringLiteral("execution error: huge (99999999999999999999)"))},
        {1, {}, AdminError::failed(QStringLiteral("osascript exited with status 1"))},
        {7, QStringLiteral(" \n"), AdminError::failed(QStringLiteral("osascript exited with status 7"))},
    };
    for (const auto& c : cases) {
        Harness h;
        h.shell->onProgram(osascript, FakeShell::result({}, c.stderr_, c.status));
        const auto outcome = h.runner.run(tmutil, {});
        ASSERT_FALSE(outcome) << c.stderr_.toStdString();
        EXPECT_EQ(outcome.error(), c.expected) << c.stderr_.toStdString();
    }
}

TEST(AppleScriptAdminRunner, RunnerErrorsMeanOsascriptCouldNotStart)
{
    // The three kinds of shell error give one and the same message, so a timeout cannot be told
    // from a failed launch by the caller.
    for (const auto& error : {ShellError::launchFailed(QStringLiteral("x")), ShellError::timedOut(osascript),
                              ShellError::invalidTimeout()}) {
        Harness h;
        h.shell->onProgram(osascript, std::unexpected(error));
        EXPECT_EQ(h.runner.run(tmutil, {}).error(), AdminError::failed(QStringLiteral("osascript could not start")));
    }
}

namespace {

struct PkexecHarness {
    std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
    // The relative entry is listed on purpose: it lets a test show that being on the list is not
    // enough when the path is not absolute.
    PkexecAdminRunner runner{shell, {"/usr/bin/tmutil", "relative/tool"}};
};

} // namespace

TEST(PkexecAdminRunner, RunsAnAllowedProgramAsAnArgumentVector)
{
    PkexecHarness h;
    h.shell->onProgram(QStringLiteral("/usr/bin/pkexec"), FakeShell::result(QStringLiteral("ok\n"), QStringLiteral("noise")));
    const auto outcome = h.runner.run(tmutil, {QStringLiteral("a b"), QStringLiteral("'c'")});
    // The line feed after "ok" and the text on the error output are both gone.
    EXPECT_EQ(outcome, (ShellResult{0, QStringLiteral("ok"), {}}));
    ASSERT_EQ(h.shell->calls().size(), 1u);
    // No shell parses these words, so the space and the single quotes arrive unchanged and must
    // not be quoted. The program itself is the first argument.
    EXPECT_EQ(h.shell->calls()[0].arguments, (QStringList{tmutil, QStringLiteral("a b"), QStringLiteral("'c'")}));
}

TEST(PkexecAdminRunner, RefusesProgramsOffTheListWithoutRunningAnything)
{
    PkexecHarness h;
    // The last path leads to the listed tool but is spelled differently, so it is refused as well:
    // dots are not resolved to find a match.
    for (const QString& program : {QStringLiteral("/bin/rm"), QStringLiteral("relative/tool"), QStringLiteral("tmutil"),
                                  QStringLiteral("/usr/bin/../bin/tmutil")}) {
        const auto outcome = h.runner.run(program, {});
        ASSERT_FALSE(outcome) << program.toStdString();
        EXPECT_EQ(outcome.error().kind, AdminError::Kind::failed);
    }
    // A refusal has to come before the shell is used, so the fake must have seen no call at all.
    EXPECT_EQ(h.shell->callCount(), 0u);
}

TEST(PkexecAdminRunner, StatusesMapToCancelAndFailure)
{
    struct Case {
        ShellOutcome outcome;
        AdminError expected;
    };
    // Status 126 counts as cancelled even without error text. Other statuses use the trimmed error
    // text, or name the status when there is none, as with 3.
    const Case cases[] = {
        {FakeShell::result({}, {}, 126), AdminError::cancelled()},
        {FakeShell::result({}, QStringLiteral("Error executing command as another user: Not authorized\n"), 127),
         AdminError::failed(QStringLiteral("Error executing command as another user: Not authorized"))},
        {FakeShell::result({}, {}, 3), AdminError::failed(QStringLiteral("pkexec exited with status 3"))},
        {std::unexpected(ShellError::launchFailed(QStringLiteral("x"))), AdminError::failed(QStringLiteral("pkexec could not start"))},
    };
    for (const auto& c : cases) {
        PkexecHarness h;
        h.shell->onProgram(QStringLiteral("/usr/bin/pkexec"), c.outcome);
        EXPECT_EQ(h.runner.run(tmutil, {}).error(), c.expected);
    }
}
