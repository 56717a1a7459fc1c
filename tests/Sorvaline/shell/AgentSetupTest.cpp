// The agent setup texts and the link command: exact texts, and quoting that a real shell and a real
// JSON parser read back as the original path.
#include "AppTestMain.h"
#include "TempDir.h"

#include "vocabulary/AgentSetup.h"
#include "vocabulary/CommandLineTool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace sorvaline;

namespace {

// Checks the setup texts twice over: against exact strings for ordinary paths, and by having
// /bin/sh and Qt's JSON parser read them back for the awkward paths listed here. The list mixes
// spaces, quotes, substitutions, line breaks, wildcards, a leading dash and non-ASCII letters, and
// each path must come back unchanged. Several entries would create a file named "pwned" if the
// shell ran them, and the shell works in a temporary folder where the test then looks for that
// file.
const QStringList hostilePaths = {
    QStringLiteral("/Applications/Sorvaline.app"),
    QStringLiteral("/Applications/Team's Apps/Sorvaline.app"),
    QStringLiteral("/opt/a b/c\td"),
    QStringLiteral("/opt/\"quoted\"/x"),
    QStringLiteral("/opt/back\\slash/x"),
    QStringLiteral("/opt/$HOME/$(touch pwned)/x"),
    QStringLiteral("/opt/`touch pwned`/x"),
    QStringLiteral("/opt/line\nbreak/x"),
    QStringLiteral("-rf /opt/x"),
    QStringLiteral("/opt/'; touch pwned; '/x"),
    QStringLiteral("/opt/*?[a]~/x"),
    QStringLiteral("/opt/ünïcödé/日本/x"),
    QStringLiteral("/opt/''''/x"),
};

// What /bin/sh makes of `printf '%s' <word>`: the one word's value, or nothing when it split.
QString shellReading(const QString& word, const std::filesystem::path& workDir)
{
    QProcess sh;
    sh.setWorkingDirectory(QString::fromStdString(workDir.string()));
    // The word becomes the positional parameters, and "--" keeps one like "-rf /opt/x" from being
    // taken as options of set. Only a count of exactly one prints anything, without an added
    // newline, so a split word reads as empty.
    sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("set -- ") + word
                                             + QStringLiteral("; [ $# -eq 1 ] && printf '%s' \"$1\"")});
    sh.waitForFinished(10'000);
    return QString::fromUtf8(sh.readAllStandardOutput());
}

} // namespace

class AgentSetupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theTextsForAnApplicationInApplications()
    {
        // forBundle adds Contents/Helpers/sorvaline to the bundle's path, as the expected commands
        // show.
        const AgentSetup setup = AgentSetup::forBundle("/Applications/Sorvaline.app");
        QCOMPARE(setup.commandLine("claude"),
                 QStringLiteral("claude mcp add sorvaline -- '/Applications/Sorvaline.app/Contents/Helpers/sorvaline' mcp"));
        QCOMPARE(setup.commandLine("codex"),
                 QStringLiteral("codex mcp add sorvaline -- '/Applications/Sorvaline.app/Contents/Helpers/sorvaline' mcp"));
        QCOMPARE(setup.cursorJSON(), QStringLiteral("{\n"
                                                    "  \"mcpServers\": {\n"
                                                    "    \"sorvaline\": {\n"
                                                    "      \"command\": \"/Applications/Sorvaline.app/Contents/Helpers/sorvaline\",\n"
                                                    "      \"args\": [\"mcp\"]\n"
                                                    "    }\n"
                                                    "  }\n"
                                                    "}"));
        const auto lines = setup.lines();
        // A wrong size returns from the test here, before the indexes below are used.
        QCOMPARE(lines.size(), std::size_t(3));
        QCOMPARE(AgentSetup::title(lines[0].agent), QStringLiteral("Claude Code"));
        QCOMPARE(AgentSetup::title(lines[1].agent), QStringLiteral("Codex"));
        QCOMPARE(AgentSetup::title(lines[2].agent), QStringLiteral("Cursor"));
        QCOMPARE(CommandLineTool{"/Applications/Sorvaline.app"}.linkCommand(),
                 QStringLiteral("sudo mkdir -p /usr/local/bin && sudo ln -sf "
                                "'/Applications/Sorvaline.app/Contents/Helpers/sorvaline' /usr/local/bin/sorvaline"));
    }

    void aSingleQuoteIsClosedEscapedAndReopened()
    {
        const AgentSetup setup = AgentSetup::forBundle("/Applications/Team's Apps/Sorvaline.app");
        // In the shell this reads 'Team'\''s': a single-quoted string cannot contain its own
        // quote, so it is closed, an escaped quote follows, and it is opened again.
        const QString quoted = QStringLiteral("'/Applications/Team'\\''s Apps/Sorvaline.app/Contents/Helpers/sorvaline'");
        QVERIFY(setup.commandLine("claude").contains(quoted));
        QVERIFY(setup.commandLine("codex").contains(quoted));
        QVERIFY(CommandLineTool{"/Applications/Team's Apps/Sorvaline.app"}.linkCommand().contains(quoted));
        // JSON strings are delimited by double quotes, so the apostrophe needs no escape there.
        QVERIFY(setup.cursorJSON().contains(QStringLiteral("\"/Applications/Team's Apps/Sorvaline.app/Contents/Helpers/sorvaline\"")));
    }

    void theShellReadsEveryQuotedPathBackUnchanged()
    {
        test::TempDir dir;
        for (const QString& path : hostilePaths) {
            const QString word = shellQuoted(path);
            QCOMPARE(shellReading(word, dir.path()), path);
            // Within the whole command the path is still one word, followed by "mcp".
            const AgentSetup setup{path.toStdString()};
            const QString command = setup.commandLine("claude");
            const QString prefix = QStringLiteral("claude mcp add sorvaline -- ");
            QVERIFY(command.startsWith(prefix));
            QVERIFY(command.endsWith(QStringLiteral(" mcp")));
            // Cuts the fixed start and the four characters of " mcp", which leaves only the quoted
            // word for the shell to read.
            QCOMPARE(shellReading(command.mid(prefix.size()).chopped(4), dir.path()), path);
        }
        // Looked for after all paths have been through the shell, in the folder it worked in.
        QVERIFY(!std::filesystem::exists(dir / "pwned"));
    }

    void theJSONSnippetParsesToTheSamePath()
    {
        for (const QString& path : hostilePaths) {
            const AgentSetup setup{path.toStdString()};
            const QString json = setup.cursorJSON();
            QVERIFY(!json.endsWith(QLatin1Char('\n')));
            // JSON also allows a slash to be written with a backslash before it; the snippet keeps
            // paths readable by not doing so.
            QVERIFY(!json.contains(QStringLiteral("\\/")));
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
            const QJsonObject server = document.object()["mcpServers"].toObject()["sorvaline"].toObject();
            QCOMPARE(server["command"].toString(), path);
            QCOMPARE(server["args"].toArray(), QJsonArray({"mcp"}));
            // Eight lines make seven newlines for every path, so a line break within a path has to
            // appear as an escape and not as a real one.
            QCOMPARE(json.count(QLatin1Char('\n')), 7);
        }
        // The quote and the backslash each gain a backslash, while the slash stays as it is.
        QCOMPARE(jsonStringLiteral("a\"b\\c/d"), QStringLiteral("\"a\\\"b\\\\c/d\""));
        QCOMPARE(jsonStringLiteral(QString()), QStringLiteral("\"\""));
    }
};

SORVALINE_APP_TEST_MAIN(AgentSetupTest)

#include "AgentSetupTest.moc"
