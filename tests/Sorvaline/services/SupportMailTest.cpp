// Support mail: the diagnostics block, the message, its mailto URL, and the fallback when no mail
// application takes it.
#include "AppTestMain.h"

#include "FakeShell.h"
#include "services/SupportMail.h"
#include "services/linux/DesktopUrlOpener.h"

#include <QHostInfo>
#include <QThread>
#include <QScopeGuard>
#include <QThreadPool>
#include <QSysInfo>
#include <QSignalSpy>
#include <QUrlQuery>

#include <qcoro/qcorotask.h>

#include <condition_variable>
#include <mutex>

using namespace sorvaline;

namespace {

// Inputs as on a Mac with Apple silicon and German as the language. The last two members stay
// empty; tests that fill in systemName and machine get the other form of the text.
SupportDiagnostics::Inputs inputs(QVariantMap info, std::array<int, 3> os = {14, 5, 1})
{
    return {std::move(info), os, true, QStringLiteral("de"), {}, {}};
}

const QVariantMap fullInfo{{QStringLiteral("CFBundleName"), QStringLiteral("Sorvaline")},
                           {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.2.0")},
                           {QStringLiteral("CFBundleVersion"), QStringLiteral("42")}};

} // namespace

// Follows a support message from the diagnostics to the mail application. The first tests check
// the text and the URL as plain values. The later ones join a SupportMailer to a DesktopUrlOpener
// over a fake shell, so the question for a mail handler and its answer are scripted. If no handler
// is named or opening fails, the message stays available as the fallback; a successful open clears
// it. Answers arrive after write() has returned, which is why results are awaited with QTRY.
class SupportMailTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void diagnosticsFormatting()
    {
        // The two flags are crash reports and Full Disk Access, in that order, as the "on" and
        // "off" in the text show.
        const SupportDiagnostics d = SupportDiagnostics::make(inputs(fullInfo), true, false);
        QCOMPARE(d.text(), QStringLiteral("App: Sorvaline 1.2.0 (42)\nmacOS: 14.5.1\nMac: Apple silicon\n"
                                          "Language: de\nCrash reports: on\nFull Disk Access: off"));
        // A patch number of zero is left out, so 14.0.0 reads "14.0" while 14.5.1 above keeps all
        // three parts.
        QCOMPARE(SupportDiagnostics::make(inputs(fullInfo, {14, 0, 0}), false, true).macOS, QStringLiteral("14.0"));
        auto english = inputs({}, {15, 0, 0});
        english.language.clear();
        english.isAppleSilicon = false;
        const SupportDiagnostics bare = SupportDiagnostics::make(english, false, false);
        // With no bundle info the name falls back to Sorvaline, but version and build stay empty.
        // That explains the two spaces and the empty brackets here, and the space before the
        // bracket in the subject below.
        QCOMPARE(bare.text().section(u'\n', 0, 0), QStringLiteral("App: Sorvaline  ()"));
        QCOMPARE(bare.language, QStringLiteral("en"));
        QCOMPARE(bare.mac, QStringLiteral("Intel"));
        QCOMPARE(SupportMessage::make(SupportKind::problem, bare).subject, QStringLiteral("[Sorvaline ] Problem"));
    }

    void elsewhereTheLinesNameTheSystemAndTheMachine()
    {
        auto elsewhere = inputs(fullInfo, {12, 0, 0});
        elsewhere.systemName = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
        elsewhere.machine = QStringLiteral("x86_64");
        // Full Disk Access is passed as true and still has no line in the text, because that
        // setting is left out when the system and machine are named.
        const SupportDiagnostics d = SupportDiagnostics::make(elsewhere, false, true);
        QCOMPARE(d.text(), QStringLiteral("App: Sorvaline 1.2.0 (42)\nSystem: Debian GNU/Linux 12 (bookworm)\n"
                                          "Machine: x86_64\nLanguage: de\nCrash reports: off"));
    }

    void liveDiagnosticsNameThisSystemAndNoPathAccountOrHost()
    {
        // Uses the values of the machine the test runs on, so the expectations below come from
        // QSysInfo and not from fixed text.
        const SupportDiagnostics live = SupportDiagnostics::make(SupportDiagnostics::Inputs::current(), false, false);
        const QString text = live.text();
        const QStringList lines = text.split(u'\n');
        QCOMPARE(lines.size(), 5);
        QVERIFY2(!text.contains(QLatin1String("Full Disk Access")), qPrintable(text));
        QCOMPARE(lines[1], QStringLiteral("System: ") + QSysInfo::prettyProductName());
        QCOMPARE(lines[2], QStringLiteral("Machine: ") + QSysInfo::currentCpuArchitecture());
        // The system's own name may hold a slash ("GNU/Linux"); no other line may.
        QString others = text;
        // Takes the system line out first, so a slash found in the rest would point to a path.
        others.remove(lines[1]);
        QVERIFY2(!others.contains(u'/'), qPrintable(text));
        const QString host = QHostInfo::localHostName();
        // Every string contains the empty string, so an empty host name would make the check below
        // fail for no reason.
        if (!host.isEmpty())
            QVERIFY2(!text.contains(host), qPrintable(text));
        const QString user = qEnvironmentVariable("USER", QStringLiteral("root"));
        // Looks for the account name as the whole value of a line. A short name could well be part
        // of an ordinary word, and a plain search would then fail by chance.
        QVERIFY2(!text.contains(QStringLiteral(": ") + user + u'\n'), qPrintable(text));
    }

    void messagesForBothKinds()
    {
        const SupportDiagnostics d = SupportDiagnostics::make(inputs(fullInfo), false, false);
        const SupportMessage problem = SupportMessage::make(SupportKind::problem, d);
        QCOMPARE(problem.subject, QStringLiteral("[Sorvaline 1.2.0] Problem"));
        // The questions come first with room for answers, then a "--" line, then the diagnostics
        // unchanged.
        QCOMPARE(problem.body, QStringLiteral("What happened?\n\n\nWhat did you expect?\n\n\nSteps to reproduce\n\n\n--\n") +
                                   d.text());
        const SupportMessage feature = SupportMessage::make(SupportKind::feature, d);
        QCOMPARE(feature.subject, QStringLiteral("[Sorvaline 1.2.0] Feature idea"));
        QVERIFY(feature.body.startsWith(
            QStringLiteral("What would you like Sorvaline to do?\n\n\nHow would it help you?\n\n\n--\n")));
        QVERIFY(feature.body.endsWith(QStringLiteral("Full Disk Access: off")));
    }

    void percentEncodingRoundTrips_data()
    {
        QTest::addColumn<QString>("text");
        // Holds the characters that have a meaning in a URL, and a literal %20. Its percent sign
        // must be escaped as well, giving %2520, or decoding would turn it into a space.
        QTest::newRow("delimiters") << QStringLiteral("a&b=c+d#e?f/g:h [i] %20 ;,@!$'()*");
        QTest::newRow("lines and spaces") << QStringLiteral("line one\nline two\r\n\ttab");
        // Goes beyond Latin letters, up to an emoji that takes two QChars. Encoding each QChar by
        // itself would break that pair.
        QTest::newRow("non-ASCII") << QStringLiteral("Gr\u00FC\u00DFe \u2014 \u20AC 5 \u00B7 \U0001F600 \u65E5\u672C");
        QTest::newRow("unreserved stay") << QStringLiteral("AZaz09-._~");
    }

    void percentEncodingRoundTrips()
    {
        QFETCH(QString, text);
        const QString encoded = SupportMailer::percentEncoded(text);
        // The result may hold letters, digits, the four unreserved marks and the % of the escapes.
        // Anything else could be taken for a delimiter further on.
        for (QChar c : encoded)
            QVERIFY2(c.isLetterOrNumber() || QStringLiteral("-._~%").contains(c), qPrintable(encoded));
        QCOMPARE(QUrl::fromPercentEncoding(encoded.toLatin1()), text);

        // The body gets an extra "!" so that swapped arguments would be noticed.
        const QUrl url = SupportMailer::mailtoURL(text, text + QStringLiteral("!"));
        QCOMPARE(url.scheme(), QStringLiteral("mailto"));
        QCOMPARE(url.path(), SupportMailer::supportAddress);
        const QUrlQuery query(url);
        // FullyDecoded is needed because QUrlQuery otherwise leaves some escapes in place, and the
        // text would not compare equal.
        QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), text);
        QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), text + QStringLiteral("!"));
    }

    void urlSpellsTheFixedEscapes()
    {
        const QString url = SupportMailer::mailtoURL(QStringLiteral("[a] b"), QStringLiteral("x&y=z+\n")).toString(
            QUrl::FullyEncoded);
        // A space becomes %20 and not +, which a mail application could show literally. The +
        // itself becomes %2B, & becomes %26, = becomes %3D and the line break %0A.
        QCOMPARE(url, QStringLiteral("mailto:") + SupportMailer::supportAddress +
                          QStringLiteral("?subject=%5Ba%5D%20b&body=x%26y%3Dz%2B%0A"));
    }

    void withoutMailHandlerNothingOpensAndTheMessageStays()
    {
        auto shell = std::make_shared<test::FakeShell>();
        // The query succeeds but prints only a line break. After trimming, nothing is left, which
        // means that no handler is set.
        shell->on(QStringLiteral("xdg-mime"),
                  {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto")},
                  test::FakeShell::result(QStringLiteral("\n")));
        int opened = 0;
        // Counts the call and reports success, so a URL opened by mistake shows up in the count.
        const DesktopUrlOpener opener(shell, [&](const QUrl&) { return ++opened, true; });
        const SupportDiagnostics d = SupportDiagnostics::make(inputs(fullInfo), false, true);
        // The mailer's callbacks hold references to the opener and the diagnostics, so both are
        // declared before it and outlive it.
        SupportMailer mailer({[&](const QUrl& u) { return opener.openURLIfHandled(u); }, [](const QString&) {}},
                             [&] { return d; });
        QSignalSpy changed(&mailer, &SupportMailer::fallbackChanged);
        mailer.write(SupportKind::problem);
        QTRY_COMPARE(mailer.fallback(), SupportMessage::make(SupportKind::problem, d));
        QCOMPARE(opened, 0);
        // Asks again with the same message. The fallback is already equal to it, so no second
        // change may be announced.
        mailer.write(SupportKind::problem);
        QTRY_COMPARE(shell->callCount(), std::size_t(2));
        // The second query has been made, but its answer may still be on the way. The short wait
        // lets it arrive before the signals are counted.
        QTest::qWait(20);
        QCOMPARE(changed.count(), 1);
        // Another kind gives another message, which replaces the fallback and raises the count to
        // 2.
        mailer.write(SupportKind::feature);
        QTRY_COMPARE(mailer.fallback(), SupportMessage::make(SupportKind::feature, d));
        QCOMPARE(changed.count(), 2);
    }

    void withMailHandlerTheUrlOpensAndTheFallbackClears()
    {
        auto shell = std::make_shared<test::FakeShell>();
        shell->onProgram(QStringLiteral("xdg-mime"), test::FakeShell::result(QStringLiteral("thunderbird.desktop\n")));
        QList<QUrl> opened;
        // Captured by reference, so the test can switch from failing to succeeding between the two
        // writes.
        bool openSucceeds = false;
        const DesktopUrlOpener opener(shell, [&](const QUrl& u) { return opened << u, openSucceeds; });
        const SupportDiagnostics d = SupportDiagnostics::make(inputs(fullInfo), false, true);
        SupportMailer mailer({[&](const QUrl& u) { return opener.openURLIfHandled(u); }, [](const QString&) {}},
                             [&] { return d; });
        mailer.write(SupportKind::feature);
        QTRY_COMPARE(opened.size(), 1);
        // A handler was named and the URL handed over, but opening returned false. The message
        // must not be lost in that case either.
        QTRY_VERIFY2(mailer.fallback().has_value(), "a failed open keeps the message");
        openSucceeds = true;
        mailer.write(SupportKind::feature);
        QTRY_VERIFY(!mailer.fallback());
        const SupportMessage message = SupportMessage::make(SupportKind::feature, d);
        // The URL handed to the desktop must be the one built from the same message that the
        // fallback would show.
        QCOMPARE(opened.last(), SupportMailer::mailtoURL(message.subject, message.body));
    }

    void aFailingQueryMeansNoHandler()
    {
        // No answer is set up on this shell, so the query brings back no handler.
        auto shell = std::make_shared<test::FakeShell>();
        int opened = 0;
        const DesktopUrlOpener opener(shell, [&](const QUrl&) { return ++opened, true; });
        // waitFor() runs the event loop until the coroutine is done and returns its result.
        QVERIFY(!QCoro::waitFor(opener.openURLIfHandled(QUrl(QStringLiteral("mailto:a@b.c")))));
        QCOMPARE(opened, 0);
    }

    // The desktop's answer is awaited off the GUI thread, under a time limit; a slow answer to an
    // earlier write never overrides a later one.
    void theHandlerIsAskedOffTheGuiThreadUnderALimit()
    {
        auto shell = std::make_shared<test::FakeShell>();
        std::mutex mutex;
        std::condition_variable released;
        int releases = 0;
        std::vector<bool> onGuiThread;
        QThread* gui = QThread::currentThread();
        // Stands in for a slow desktop: each call notes its thread and then blocks until the test
        // releases it. It runs on the pool's worker, so the mutex guards what it shares with the
        // test.
        shell->setHandler([&](const test::ShellCall&) -> std::optional<ShellOutcome> {
            std::unique_lock lock(mutex);
            onGuiThread.push_back(QThread::currentThread() == gui);
            // The number of this call, 1 or 2, taken under the lock.
            const std::size_t mine = onGuiThread.size();
            // release(1) lets the first call go on and keeps the second waiting; release(2) frees
            // both. The condition is checked again after each wake-up, so a stray one does no
            // harm.
            released.wait(lock, [&] { return releases >= int(mine); });
            // The first write's desktop names no handler, the second's does.
            return test::FakeShell::result(mine == 1 ? QString() : QStringLiteral("mail.desktop\n"));
        });
        int opened = 0;
        const auto release = [&](int count) {
            {
                // The count changes under the lock, so a worker cannot miss the notice between
                // checking the condition and going to sleep.
                std::lock_guard lock(mutex);
                releases = count;
            }
            released.notify_all();
        };
        // Declared after the mutex and the condition, so it is destroyed before them; its
        // destructor waits for running work. The guard below is declared later still, so it
        // releases the worker before that wait begins.
        QThreadPool pool;
        // A failing check must not leave the pool's worker waiting forever.
        const auto unblock = qScopeGuard([&] { release(2); });
        const DesktopUrlOpener opener(shell, [&](const QUrl&) { return ++opened, true; }, &pool);
        const SupportDiagnostics d = SupportDiagnostics::make(inputs(fullInfo), false, true);
        SupportMailer mailer({[&](const QUrl& u) { return opener.openURLIfHandled(u); }, [](const QString&) {}},
                             [&] { return d; });

        // One worker, so the questions are asked in the order of the writes.
        pool.setMaxThreadCount(1);
        mailer.write(SupportKind::problem);
        mailer.write(SupportKind::feature);
        // Both writes returned while the first question waits.
        QTRY_COMPARE(shell->callCount(), std::size_t(1));
        QVERIFY(!mailer.fallback());

        // The first question is answered with no handler, which frees the single worker for the
        // second.
        release(1);
        QTRY_COMPARE(shell->callCount(), std::size_t(2));
        // Leaves time for the outdated answer to reach the mailer, since the check below is for
        // something that must not happen.
        QTest::qWait(20);
        // The first write's "no handler" came after the second write: it puts up no fallback.
        QVERIFY(!mailer.fallback());
        release(2);
        // The second answer names a handler. Only that write opens a URL, so the count is 1 and
        // not 2.
        QTRY_COMPARE(opened, 1);
        QVERIFY(!mailer.fallback());
        for (const test::ShellCall& call : shell->calls())
            QCOMPARE(call.limitSeconds, std::optional<double>(DesktopUrlOpener::handlerQueryLimit.count()));
        // Two entries, both false: each question ran away from the GUI thread, and there were no
        // more than two.
        QCOMPARE(onGuiThread, (std::vector<bool>{false, false}));
        // The worker must be finished before the locals used by its handler go away.
        pool.waitForDone();
    }
};

SORVALINE_APP_TEST_MAIN(SupportMailTest)
#include "SupportMailTest.moc"
