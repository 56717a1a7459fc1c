// The login item as an XDG autostart entry, and the quoting of its Exec line.
#include "AppTestMain.h"
#include "TempDir.h"

#include "model/ProductIdentity.h"
#include "services/linux/XdgAutostartLoginItem.h"
#include "vocabulary/CommandLineTool.h"

#include <QCoreApplication>
#include <QFile>

// Checks how the login item is written to, read from and removed from an autostart folder. Going
// out, a program path is quoted into an Exec line, and parseExec undoes that independently, so the
// tests compare both the exact text and its meaning. Going in, status is read from hand-made
// entries that are hidden, switched off or start something else. The macro makes the status type
// usable as a column in those test tables.
Q_DECLARE_METATYPE(sorvaline::LoginItemStatus)

using namespace sorvaline;

namespace {

// Reads an Exec value back the way a desktop session does: first the string escapes of the file,
// then the quoting of arguments, then the field codes.
QStringList parseExec(const QString& value)
{
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            unescaped += value[i];
            continue;
        }
        switch (value[++i].unicode()) {
        case 's': unescaped += QLatin1Char(' '); break;
        case 'n': unescaped += QLatin1Char('\n'); break;
        case 't': unescaped += QLatin1Char('\t'); break;
        case 'r': unescaped += QLatin1Char('\r'); break;
        case '\\': unescaped += QLatin1Char('\\'); break;
        // An unknown escape keeps its backslash, so the quoting pass below still sees it.
        default: unescaped += QLatin1Char('\\'); unescaped += value[i];
        }
    }
    QStringList arguments;
    QString current;
    // The second flag records that an argument has begun. It lets an empty pair of quotes count as
    // an argument, while several spaces in a row add none.
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < unescaped.size()
                       && QStringLiteral("\"`$\\").contains(unescaped[i + 1])) {
                // Within quotes a backslash escapes just the double quote, backquote, dollar and
                // backslash; before anything else it is an ordinary character.
                current += unescaped[++i];
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = any = true;
        } else if (c == QLatin1Char(' ')) {
            if (any)
                arguments.append(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        arguments.append(current);
    // The doubled percent is undone last, once the arguments are split. Other field codes are left
    // as they stand.
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return arguments;
}

QString execLine(const QString& entry)
{
    // The first line that begins with Exec= wins, whatever group it is in, and its five leading
    // characters are cut off. An entry without such a line gives an empty string.
    for (const QString& line : entry.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("Exec=")))
            return line.mid(5);
    }
    return {};
}

} // namespace

class LoginItemTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void execQuotingFollowsTheDesktopEntryRules_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("expectedExec");
        QTest::newRow("plain") << "/opt/Sorvaline/sorvaline" << "\"/opt/Sorvaline/sorvaline\"";
        QTest::newRow("spaces") << "/home/a b/My Apps/sorvaline" << "\"/home/a b/My Apps/sorvaline\"";
        // Two layers of escaping add up. The quoting turns the mark into a backslash and a quote,
        // and the string escape then doubles that backslash, so the file holds two backslashes
        // before the quote.
        QTest::newRow("double quote") << "/home/a/\"x\"/sorvaline" << "\"/home/a/\\\\\"x\\\\\"/sorvaline\"";
        QTest::newRow("dollar") << "/home/$USER/sorvaline" << "\"/home/\\\\$USER/sorvaline\"";
        QTest::newRow("backquote") << "/home/a/`id`/sorvaline" << "\"/home/a/\\\\`id\\\\`/sorvaline\"";
        // One backslash becomes two by the quoting and four by the string escape; the eight in
        // this literal are those four in C++ spelling.
        QTest::newRow("backslash") << "/home/a\\b/sorvaline" << "\"/home/a\\\\\\\\b/sorvaline\"";
        // A single percent would start a field code, so it is doubled. It needs no backslash.
        QTest::newRow("percent") << "/home/a/100%/sorvaline" << "\"/home/a/100%%/sorvaline\"";
        QTest::newRow("all at once") << "/tmp/it's \"$HOME\" `x` \\ 5%/sorvaline"
                                     << "\"/tmp/it's \\\\\"\\\\$HOME\\\\\" \\\\`x\\\\` \\\\\\\\ 5%%/sorvaline\"";
    }

    void execQuotingFollowsTheDesktopEntryRules()
    {
        QFETCH(QString, program);
        QFETCH(QString, expectedExec);
        test::TempDir dir;
        XdgAutostartLoginItem item(dir / "autostart", QStringLiteral("id"), QStringLiteral("Sorvaline"),
                                   program.toStdString());
        const QString exec = execLine(item.entryText());
        QCOMPARE(exec, expectedExec);
        // Read back by the rules, the line starts exactly this program and nothing else.
        QCOMPARE(parseExec(exec), QStringList{program});
    }

    void aPathWithALineBreakIsRefusedAndNothingIsWritten()
    {
        test::TempDir dir;
        // Written out as it is, the line break would end the Exec line and begin a second one
        // naming another program. No escape is attempted: execArgument returns nothing and
        // registering fails before a file exists.
        XdgAutostartLoginItem item(dir / "autostart", QStringLiteral("id"), QStringLiteral("Sorvaline"),
                                   "/tmp/a\nExec=/bin/evil");
        QCOMPARE(XdgAutostartLoginItem::execArgument(QStringLiteral("a\nb")), std::nullopt);
        QVERIFY(!item.registerItem());
        QVERIFY(!std::filesystem::exists(item.entryFile()));
        QCOMPARE(item.status(), LoginItemStatus::notRegistered);
    }

    void registerWritesTheEntryInTheUsersAutostartFolder()
    {
        XdgAutostartLoginItem item = XdgAutostartLoginItem::forThisApplication();
        const auto expected = std::filesystem::path(qgetenv("XDG_CONFIG_HOME").toStdString()) / "autostart"
                              / (ProductIdentity::bundleIdentifier.toStdString() + ".desktop");
        QCOMPARE(item.entryFile(), expected);
        QCOMPARE(item.status(), LoginItemStatus::notRegistered);
        QVERIFY(item.registerItem());
        // Registering again over an existing entry must succeed as well, so callers need not ask
        // for the status first.
        QVERIFY(item.registerItem());
        QCOMPARE(item.status(), LoginItemStatus::enabled);
        QFile entry(QString::fromStdString(expected.string()));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(entry.readAll());
        QVERIFY(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
        QVERIFY(text.contains(QStringLiteral("\nType=Application\n")));
        // The entry has to start this very test program, with no further arguments, after the
        // quoting is undone.
        QCOMPARE(parseExec(execLine(text)), QStringList{QCoreApplication::applicationFilePath()});
        QVERIFY(item.unregisterItem());
        QCOMPARE(item.status(), LoginItemStatus::notRegistered);
        // Removing an entry that is already gone counts as success.
        QVERIFY(item.unregisterItem());
    }

    void anEntrySwitchedOffOrStartingAnotherProgramIsNotRegistered_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<LoginItemStatus>("expected");
        QTest::newRow("plain") << QByteArray("[Desktop Entry]\nType=Application\nExec=\"/bin/x\"\n")
                               << LoginItemStatus::enabled;
        // Only the program is compared, so arguments after it do not matter, nor does the lack of
        // quotes.
        QTest::newRow("unquoted, with arguments") << QByteArray("[Desktop Entry]\nExec=/bin/x --hidden %U\n")
                                                  << LoginItemStatus::enabled;
        QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nExec=/bin/x\nHidden=true\n") << LoginItemStatus::notRegistered;
        QTest::newRow("gnome switch off") << QByteArray("[Desktop Entry]\nExec=/bin/x\nX-GNOME-Autostart-enabled=false\n")
                                          << LoginItemStatus::notRegistered;
        // The key counts only in the main group; here it belongs to an action, so the entry
        // remains enabled.
        QTest::newRow("hidden in another group") << QByteArray("[Desktop Entry]\nExec=/bin/x\n[Desktop Action a]\nHidden=true\n")
                                                 << LoginItemStatus::enabled;
        QTest::newRow("another program") << QByteArray("[Desktop Entry]\nExec=/usr/bin/other\n")
                                         << LoginItemStatus::notRegistered;
        // Our path must be the program itself. Finding it somewhere in the line is not enough,
        // just as a matching beginning is not enough for /bin/x2 below.
        QTest::newRow("ours as another program's argument") << QByteArray("[Desktop Entry]\nExec=/usr/bin/env /bin/x\n")
                                                            << LoginItemStatus::notRegistered;
        QTest::newRow("a longer path") << QByteArray("[Desktop Entry]\nExec=\"/bin/x2\"\n") << LoginItemStatus::notRegistered;
        QTest::newRow("no Exec") << QByteArray("[Desktop Entry]\nType=Application\n") << LoginItemStatus::notRegistered;
        // A value whose quote never closes is not accepted, even though the text after the mark is
        // exactly our program.
        QTest::newRow("unclosed quote") << QByteArray("[Desktop Entry]\nExec=\"/bin/x\n") << LoginItemStatus::notRegistered;
    }

    void anEntrySwitchedOffOrStartingAnotherProgramIsNotRegistered()
    {
        QFETCH(QByteArray, content);
        QFETCH(LoginItemStatus, expected);
        test::TempDir dir;
        XdgAutostartLoginItem item(dir / "autostart", QStringLiteral("id"), QStringLiteral("Sorvaline"), "/bin/x");
        // The file name has to be the id given to the item plus .desktop, in the same folder, or
        // status would find no entry and the enabled rows would fail.
        dir.writeFile("autostart/id.desktop", content.toStdString());
        QCOMPARE(item.status(), expected);
    }

    void helperPathsAndLinks()
    {
        QCOMPARE(CommandLineTool::helperRelativePath(), QStringLiteral("Contents/Helpers/sorvaline"));
        QCOMPARE(CommandLineTool::installPath(), QStringLiteral("/usr/local/bin/sorvaline"));
        // The helper's location is the bundle path with the relative path checked above appended
        // to it.
        QCOMPARE(CommandLineTool{"/Applications/Sorvaline.app"}.helperURL(),
                 std::filesystem::path("/Applications/Sorvaline.app/Contents/Helpers/sorvaline"));
        QCOMPARE(fullDiskAccessSettingsURL().toString(),
                 QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"));
    }
};

SORVALINE_APP_TEST_MAIN(LoginItemTest)
#include "LoginItemTest.moc"
