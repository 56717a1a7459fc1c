// What a crash report loses before it is sent: paths in text and values, account names in frame
// paths, and the user, request and server name.
#include "AppTestMain.h"

#include "services/CrashScrubbing.h"

#include <QVariantList>

using namespace sorvaline;
using namespace sorvaline::CrashScrubbing;

// Checks the scrubbing functions from the smallest piece to the whole event. Table-driven tests
// feed text to scrubPaths, with and without a home folder, and frame paths to scrubAccountName;
// the others pass nested values through scrubPathValues and complete events through scrubEvent.
// Two styles of result run through the tables: free text loses a path entirely to a placeholder,
// while frame paths keep their folders and lose just the account or home part. The last test runs
// a text of about a million characters through the same rules.
class CrashScrubbingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this with the test of the same name without _data and runs that test once for
    // each row.
    void scrubsPathsInText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* name, const QString& text, const QString& expected) {
            QTest::newRow(name) << text << expected;
        };
        // Inside quotes the closing mark ends the path, so the spaces belong to it. A bare path
        // ends at the first white space.
        row("straight double quotes with spaces", u"open \"/Users/a b/c d.txt\" now"_qs, u"open \"<path>\" now"_qs);
        row("curly double quotes", u"at \u201C/tmp/x y\u201D."_qs, u"at \u201C<path>\u201D."_qs);
        // Straight and curly marks of the same kind close each other, so text with mixed marks is
        // still matched as one quoted path.
        row("straight opened, curly closed", u"\"/a b\u201D"_qs, u"\"<path>\u201D"_qs);
        row("curly opened, straight closed", u"\u201C/a b\""_qs, u"\u201C<path>\""_qs);
        row("single quotes", u"rm '/a b/c'"_qs, u"rm '<path>'"_qs);
        row("curly single quotes", u"\u2018/a b\u2019"_qs, u"\u2018<path>\u2019"_qs);
        row("quoted path over a line break", u"\"/a\nb\" x"_qs, u"\"<path>\" x"_qs);
        row("lone slash in quotes", u"'/'"_qs, u"'<path>'"_qs);
        // A slash standing alone in the open is read as a division or separator and stays,
        // although the same slash in quotes is replaced.
        row("lone slash in the open", u"a / b"_qs, u"a / b"_qs);
        // The whole quoted text is replaced only if a slash comes directly after the opening mark.
        // Here the bare rule applies instead, and it has to stop before the closing quote.
        row("quoted text not starting with a slash", u"\"see /x\""_qs, u"\"see <path>\""_qs);
        row("apostrophe inside a word", u"don't touch /etc/x"_qs, u"don't touch <path>"_qs);
        // Without a closing mark the bare rule takes over: /a and /c each become a placeholder,
        // while b and d stay because white space ended the paths before them.
        row("unclosed quote", u"\"/a b /c d"_qs, u"\"<path> b <path> d"_qs);
        // The colon is taken along with the path, which is why it is missing from the expected
        // text.
        row("bare path at the start", u"/usr/lib/x.so: bad"_qs, u"<path> bad"_qs);
        // The characters = ( [ and ; may stand before a path, and a comma or a closing bracket
        // ends one. So /a stops at the comma, /b at its parenthesis, and the punctuation around
        // them is kept.
        row("bare paths after lead characters", u"x=/a,(/b)[/c]<[/d]>;/e"_qs,
            u"x=<path>,(<path>)[<path>]<[<path>]>;<path>"_qs);
        // A colon does not end a path, so a list joined by colons collapses into a single
        // placeholder.
        row("path, colon, path", u"/a/b:/c/d"_qs, u"<path>"_qs);
        // A slash that follows a letter, a dot, a closing parenthesis, a brace or a bar does not
        // begin a path.
        row("relative paths stay", u"a/b ./c x)/d {/f} |/g"_qs, u"a/b ./c x)/d {/f} |/g"_qs);
        row("tilde and file prefixes go too", u"in ~/src and file:///etc/x"_qs, u"in <path> and <path>"_qs);
        // The tilde counts only when the slash comes right after it; here the slash follows a
        // letter and so leads nothing.
        row("tilde with an account is no prefix", u"~alice/x"_qs, u"~alice/x"_qs);
        // The colon leads a path as well, so everything from the two slashes on is replaced, host
        // and query included.
        row("web address keeps its scheme", u"see https://example.com/a?b"_qs, u"see https:<path>"_qs);
        row("no slash", u"nothing here"_qs, u"nothing here"_qs);
        row("empty", QString(), QString());
        // In UTF-8 the dash is E2 80 94 and the closing curly quote E2 80 9D, so a match on single
        // bytes could end the path inside the dash. Characters have to be compared whole.
        row("dash and euro inside a quoted path", u"\u201C/Users/x/Entw\u00FCrfe \u2014 \u20AC/a.txt\u201D"_qs,
            u"\u201C<path>\u201D"_qs);
        row("dash and euro inside a bare path", u"at /tmp/a\u2014b\u20AC/c d"_qs, u"at <path> d"_qs);
        // The no-break space and the em space must act like a plain space, both before a path and
        // at its end.
        row("unicode white space leads a path", u"x\u00A0/a\u2003/b"_qs, u"x\u00A0<path>\u2003<path>"_qs);
        // A quote mark leads a path too, or what follows a quoted text would leave whole.
        row("after a quoted path", u"copy \"/tmp/cache\"/home/bob/tax.pdf"_qs, u"copy \"<path>\"<path>"_qs);
        row("after a single-quoted path", u"'/tmp/a'/home/bob/x"_qs, u"'<path>'<path>"_qs);
        row("after curly double quotes", u"\u201C/a b\u201D/home/bob/x"_qs, u"\u201C<path>\u201D<path>"_qs);
        row("after curly single quotes", u"\u2018/a\u2019/home/bob/x"_qs, u"\u2018<path>\u2019<path>"_qs);
        row("after quoted text", u"\"abc\"/home/bob/x"_qs, u"\"abc\"<path>"_qs);
        row("prefixes after quoted text", u"'a'~/x \"b\"file:///etc/y"_qs, u"'a'<path> \"b\"<path>"_qs);
        row("after an opening quote nothing closes", u"\"/home/bob/tax.pdf"_qs, u"\"<path>"_qs);
        // Neither opening mark is ever closed, so each path falls back to the bare rule and both
        // marks remain in the text.
        row("after a curly opening quote", u"\u201C/home/bob/x \u2018/y"_qs, u"\u201C<path> \u2018<path>"_qs);
        // The backtick leads the path and also ends it, so the second one is kept.
        row("between backticks", u"run `/home/bob/bin/x` now"_qs, u"run `<path>` now"_qs);
        row("relative path after a quote stays", u"\"x\"a/b 'y'c/d"_qs, u"\"x\"a/b 'y'c/d"_qs);
    }

    void scrubsPathsInText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(scrubPaths(text), expected);
    }

    void homePathWithSpacesGoesWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Knowing the home folder lets the match run across the space in it. Without that, the
        // path would end after Ann and leave the rest of the name in the text.
        QTest::newRow("bare") << u"failed at /home/Ann Lee/proj/a.txt: gone"_qs << u"failed at <path> gone"_qs;
        // The home folder on its own becomes a tilde and not the placeholder.
        QTest::newRow("home itself") << u"cd /home/Ann Lee"_qs << u"cd ~"_qs;
        // The home part is matched across its space, but what follows is an ordinary bare path
        // again and ends at the next space, which leaves the y.
        QTest::newRow("file URL") << u"file:///home/Ann Lee/x y"_qs << u"<path> y"_qs;
        // The home folder has to end where a path component ends. Leew merely begins with Lee, so
        // the ordinary rule applies and stops at the space.
        QTest::newRow("longer name is not home") << u"/home/Ann Leew/x"_qs << u"<path> Leew/x"_qs;
        QTest::newRow("inside another path") << u"/mnt/home/Ann Lee/x"_qs << u"<path> Lee/x"_qs;
    }

    void homePathWithSpacesGoesWhole()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The home folder is passed with a trailing slash, yet the row without one must still
        // match it, so that slash must make no difference.
        QCOMPARE(scrubPaths(text, u"/home/Ann Lee/"_qs), expected);
    }

    void accountNamesInFramePaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("expected");
        // Only the component after the folder is replaced, by an underscore, so the rest of the
        // path still tells where the frame came from.
        QTest::newRow("mac account") << u"/Users/alice/src/a.cpp"_qs << QString() << u"/Users/_/src/a.cpp"_qs;
        QTest::newRow("shared counts as a name") << u"/Users/Shared/x"_qs << QString() << u"/Users/_/x"_qs;
        // The folder name is compared with its case, so /users is not taken for /Users.
        QTest::newRow("lower case folder stays") << u"/users/alice/x"_qs << QString() << u"/users/alice/x"_qs;
        QTest::newRow("nothing after the folder") << u"/Users/"_qs << QString() << u"/Users/"_qs;
        QTest::newRow("every occurrence") << u"/Users/a/x:/Users/b/y"_qs << QString() << u"/Users/_/x:/Users/_/y"_qs;
        QTest::newRow("linux account") << u"/home/bob/lib/libx.so"_qs << QString() << u"/home/_/lib/libx.so"_qs;
        // A known home folder is shortened to a tilde, which covers names with spaces and, in the
        // next row, homes outside /home and /Users.
        QTest::newRow("home with a space") << u"/home/Ann Lee/bin/app"_qs << u"/home/Ann Lee"_qs << u"~/bin/app"_qs;
        QTest::newRow("home elsewhere") << u"/srv/people/ann/bin/app"_qs << u"/srv/people/ann"_qs << u"~/bin/app"_qs;
        QTest::newRow("system path stays") << u"/usr/lib/libc.so.6"_qs << u"/home/bob"_qs << u"/usr/lib/libc.so.6"_qs;
    }

    void accountNamesInFramePaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, home);
        QFETCH(QString, expected);
        QCOMPARE(scrubAccountName(path, home), expected);
    }

    void nestedValuesAreScrubbedAndOtherKindsKept()
    {
        const QDateTime when = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
        // The key looks like a path on purpose: values are scrubbed at any depth here, but keys
        // must come back unchanged.
        const QVariantMap input{
            {u"/key/stays"_qs, u"/a/b"_qs},
            {u"list"_qs, QVariantList{QVariantMap{{u"deep"_qs, u"x /c/d"_qs}}, 42, true, when}},
            {u"n"_qs, 3.5},
        };
        const QVariantMap out = scrubPathValues(input);
        QCOMPARE(out.keys(), input.keys());
        QCOMPARE(out.value(u"/key/stays"_qs).toString(), u"<path>"_qs);
        const QVariantList list = out.value(u"list"_qs).toList();
        QCOMPARE(list.at(0).toMap().value(u"deep"_qs).toString(), u"x <path>"_qs);
        QCOMPARE(list.at(1), QVariant(42));
        QCOMPARE(list.at(2), QVariant(true));
        QCOMPARE(list.at(3), QVariant(when));
        QCOMPARE(out.value(u"n"_qs), QVariant(3.5));
    }

    void eventLosesPathsPersonalPartsAndAccountNames()
    {
        CrashEvent event;
        event.release = u"com.marrowfield.sorvaline@1.2.0"_qs;
        event.message = CrashMessage{u"cannot open /home/bob/x"_qs, u"cannot open %s"_qs, {u"/home/bob/x"_qs}};
        event.user = QVariantMap{{u"id"_qs, u"bob"_qs}};
        event.request = QVariantMap{{u"url"_qs, u"https://x/y"_qs}};
        event.serverName = u"bobs-laptop"_qs;
        event.contexts = std::map<QString, QVariantMap>{{u"app"_qs, {{u"cwd"_qs, u"/home/bob/src"_qs}}}};
        // The same frame goes into the exception and into a thread, so both places have to be
        // scrubbed for the test to pass.
        CrashFrame frame{u"main"_qs, u"/home/bob/src/main.cpp"_qs, u"/home/bob/bin/sorvaline"_qs, 0x1234};
        event.exceptions = std::vector<CrashException>{
            {u"SIGSEGV"_qs, u"at \"/home/bob/a b\""_qs,
             CrashMechanism{u"signalhandler"_qs, QVariantMap{{u"p"_qs, u"/x"_qs}}, u"in /y"_qs},
             CrashStackTrace{{frame}}}};
        event.breadcrumbs = std::vector<CrashBreadcrumb>{{u"opened /tmp/z"_qs, QVariantMap{{u"f"_qs, u"/q"_qs}}}};
        event.extra = QVariantMap{{u"e"_qs, u"/e"_qs}};
        event.tags = std::map<QString, QString>{{u"dir"_qs, u"/t"_qs}};
        // The second thread has no stack and the second image below has no file, so the scrubber
        // must step over absent parts as well as changing present ones.
        event.threads = std::vector<CrashThread>{{CrashStackTrace{{frame}}}, {std::nullopt}};
        event.debugImages = std::vector<CrashDebugImage>{{u"/Users/bob/lib.dylib"_qs, 0, 0}, {std::nullopt, 0, 0}};

        // The event is edited in place and the reference returned is the argument itself, not a
        // copy.
        CrashEvent& returned = scrubEvent(event, u"/home/bob"_qs);
        QCOMPARE(&returned, &event);
        // The template and its parameters are dropped altogether, since the parameters repeat the
        // path; what remains is the scrubbed text.
        QCOMPARE(event.message, (CrashMessage{u"cannot open <path>"_qs, std::nullopt, {}}));
        QVERIFY(!event.user && !event.request && !event.serverName);
        // Free values get the placeholder even for a path below the home folder, unlike the frames
        // further down, where /home/bob/src/main.cpp becomes ~/src/main.cpp.
        QCOMPARE(event.contexts->at(u"app"_qs).value(u"cwd"_qs).toString(), u"<path>"_qs);
        const CrashException& exception = event.exceptions->front();
        QCOMPARE(exception.type, u"SIGSEGV"_qs);
        QCOMPARE(*exception.value, u"at \"<path>\""_qs);
        QCOMPARE(exception.mechanism->data->value(u"p"_qs).toString(), u"<path>"_qs);
        QCOMPARE(*exception.mechanism->description, u"in <path>"_qs);
        const CrashFrame expectedFrame{u"main"_qs, u"~/src/main.cpp"_qs, u"~/bin/sorvaline"_qs, 0x1234};
        QCOMPARE(exception.stacktrace->frames.front(), expectedFrame);
        QCOMPARE(event.threads->front().stacktrace->frames.front(), expectedFrame);
        QVERIFY(!event.threads->back().stacktrace);
        QCOMPARE(*event.breadcrumbs->front().message, u"opened <path>"_qs);
        QCOMPARE(event.breadcrumbs->front().data->value(u"f"_qs).toString(), u"<path>"_qs);
        QCOMPARE(event.extra->value(u"e"_qs).toString(), u"<path>"_qs);
        QCOMPARE(event.tags->at(u"dir"_qs), u"<path>"_qs);
        // This image lies outside the given home folder, so the account rule applies and bob
        // becomes an underscore.
        QCOMPARE(*event.debugImages->front().codeFile, u"/Users/_/lib.dylib"_qs);
        QCOMPARE(event.release, u"com.marrowfield.sorvaline@1.2.0"_qs);
    }

    void eventWithoutPartsStaysWithoutThem()
    {
        CrashEvent event;
        // The one part that is set must be removed, and the event must then equal a default one:
        // parts that were absent may not turn into empty ones.
        event.serverName = u"host"_qs;
        scrubEvent(event);
        QCOMPARE(event, CrashEvent{});
    }

    void megabyteOfAwkwardTextCompletes()
    {
        // Openers that no closer follows, the case a backtracking search makes quadratic.
        QString text;
        QString expected;
        // The three loops add 50000 times 7, 70000 times 6 and 60000 times 4 characters, 1010000
        // in all, which just passes the size check below. QString counts a curly quote as one.
        for (int i = 0; i < 50000; ++i) {
            text += u"\"/c d\" "_qs;
            expected += u"\"<path>\" "_qs;
        }
        for (int i = 0; i < 70000; ++i) {
            // No closing double quote comes after these, so each path ends at its space and the b
            // stays, as in the unclosed row above.
            text += u"\u201C/a b "_qs;
            expected += u"\u201C<path> b "_qs;
        }
        for (int i = 0; i < 60000; ++i) {
            text += u"\u2018/x "_qs;
            expected += u"\u2018<path> "_qs;
        }
        QVERIFY(text.size() > 1000000);
        QCOMPARE(scrubPaths(text), expected);
    }
};

SORVALINE_APP_TEST_MAIN(CrashScrubbingTest)
#include "CrashScrubbingTest.moc"
