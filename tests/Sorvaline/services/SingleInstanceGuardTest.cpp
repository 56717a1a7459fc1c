// One instance per user: a second launch asks the first to show itself; nothing else is accepted.
#include "AppTestMain.h"
#include "ForkedChild.h"
#include "TempDir.h"

#include "services/linux/SingleInstanceGuard.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace sorvaline;

// Checks who gets to be the first instance and what may reach it over its Unix socket. claim() has
// three outcomes: this guard now listens, the request went to a guard already listening, or there
// is no usable place for the socket. Messages are read in the event loop, so the tests watch
// showRequested with QTRY and waits. Most tests give the guard a path in a temporary folder; those
// that use the default path depend on XDG_RUNTIME_DIR.
class SingleInstanceGuardTest : public QObject {
    Q_OBJECT

    // Writes the bytes in one go and closes the connection, as a second launch would.
    static void sendRaw(const QString& path, const QByteArray& bytes)
    {
        QLocalSocket socket;
        socket.connectToServer(path);
        QVERIFY(socket.waitForConnected(2000));
        // With nothing to write, waitForBytesWritten() would return false and fail the test, so an
        // empty message is just a connection opened and closed.
        if (!bytes.isEmpty()) {
            socket.write(bytes);
            QVERIFY(socket.waitForBytesWritten(2000));
        }
        socket.disconnectFromServer();
    }

private Q_SLOTS:
    void aSecondLaunchAsksTheFirstToShow()
    {
        SingleInstanceGuard first;
        // A guard made without a path takes its folder from the environment.
        QVERIFY(first.socketPath().startsWith(QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"))));
        QCOMPARE(first.claim(), SingleInstanceGuard::Claim::primary);
        QSignalSpy shown(&first, &SingleInstanceGuard::showRequested);
        SingleInstanceGuard second;
        QCOMPARE(second.claim(), SingleInstanceGuard::Claim::forwarded);
        // The first guard reads the request when the event loop runs, which QTRY_COMPARE does
        // while it waits.
        QTRY_COMPARE(shown.count(), 1);
    }

    void anyOtherMessageIsIgnored_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("other word") << QByteArray("quit");
        // The right word with a line break after it. The whole message must match, not just its
        // beginning.
        QTest::newRow("show and more") << QByteArray("show\n");
        QTest::newRow("show twice") << QByteArray("showshow");
        // The connection closes after two bytes. They must not be kept and joined with what the
        // next connection sends.
        QTest::newRow("half of it") << QByteArray("sh");
        QTest::newRow("upper case") << QByteArray("SHOW");
        QTest::newRow("nothing") << QByteArray();
    }

    void anyOtherMessageIsIgnored()
    {
        QFETCH(QByteArray, message);
        test::TempDir dir;
        const QString path = QString::fromStdString((dir / "guard").string());
        SingleInstanceGuard guard(path);
        QCOMPARE(guard.claim(), SingleInstanceGuard::Claim::primary);
        QSignalSpy shown(&guard, &SingleInstanceGuard::showRequested);
        sendRaw(path, message);
        // A proper request after it still works, so the bad one was read and dropped, not queued.
        sendRaw(path, SingleInstanceGuard::showMessage);
        // Two connections were made and one request must come through. The wait afterwards gives a
        // late second signal time to appear before the count is checked again.
        QTRY_COMPARE(shown.count(), 1);
        QTest::qWait(100);
        QCOMPARE(shown.count(), 1);
    }

    void aSocketLeftByACrashedInstanceIsTakenOver()
    {
        test::TempDir dir;
        const std::string path = (dir / "guard").string();
        // A bound socket file that nobody listens on any more.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path is a small fixed array. snprintf keeps within it and always ends the text with
        // a zero byte.
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        // bind() creates the file, and closing the descriptor does not remove it. What stays
        // behind refuses connections but still blocks a new bind() at that name, so the guard has
        // to find out that nobody answers and clear the file away.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        SingleInstanceGuard guard(QString::fromStdString(path));
        QCOMPARE(guard.claim(), SingleInstanceGuard::Claim::primary);
    }

    void theSocketIsOnlyForItsUser()
    {
        test::TempDir dir;
        const QString path = QString::fromStdString((dir / "guard").string());
        SingleInstanceGuard guard(path);
        QCOMPARE(guard.claim(), SingleInstanceGuard::Claim::primary);
        const auto permissions = QFile::permissions(path);
        // Connecting to a Unix socket on Linux needs write permission on its file. The execute
        // bits mean nothing for a socket, so they are not looked at.
        QVERIFY(!(permissions & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                 | QFileDevice::WriteOther)));
    }

    // The socket is bound at its own name, not renamed there: the name the kernel lists for it leads to its file,
    // where the in-use check can place it.
    void theSocketIsBoundAtItsOwnName()
    {
        test::TempDir dir;
        const QString path = QString::fromStdString((dir / "guard").string());
        SingleInstanceGuard guard(path);
        QCOMPARE(guard.claim(), SingleInstanceGuard::Claim::primary);
        // The kernel's table of Unix sockets, which gives each bound socket under the name passed
        // to bind(). A later rename of the file would not change that name.
        QFile table(QStringLiteral("/proc/self/net/unix"));
        QVERIFY(table.open(QIODevice::ReadOnly));
        QStringList listed;
        for (const QByteArray& line : table.readAll().split('\n')) {
            // A row has eight fields when the socket has a name and seven when it has none.
            // simplified() folds the padding between the columns, which would otherwise give empty
            // fields.
            const QList<QByteArray> fields = line.simplified().split(' ');
            // Looks for "guard" anywhere in the name, so a socket bound under a longer or
            // temporary name would be listed too and fail the comparison with the path.
            if (fields.size() == 8 && fields[7].contains("guard"))
                listed << QString::fromLocal8Bit(fields[7]);
        }
        QCOMPARE(listed, QStringList{path});
    }

    void aPeerOfAnotherUserIsNotListenedTo()
    {
        // Only root can switch to another user, so an ordinary run skips this test.
        if (!test::mayActAsAnotherUser())
            QSKIP("needs root: the peer becomes another user");
        // A folder and socket everybody can reach, so only the peer check stands in the way.
        QTemporaryDir dir(QStringLiteral("/tmp/sorvaline-guard-XXXXXX"));
        QVERIFY(dir.isValid());
        // Others get the execute bit alone: they can pass through the folder to a name they know
        // but cannot list it.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                      | QFileDevice::ExeGroup | QFileDevice::ExeOther));
        const QString path = dir.filePath(QStringLiteral("guard"));
        SingleInstanceGuard guard(path);
        QCOMPARE(guard.claim(), SingleInstanceGuard::Claim::primary);
        // Undoes the guard's own restriction on the file. It has to come after claim(), which
        // creates the socket.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0777) == 0);
        QSignalSpy shown(&guard, &SingleInstanceGuard::showRequested);

        const std::string socketPath = path.toStdString();
        // The child reports trouble as text for the parent to check, and an empty string means
        // that it connected and wrote. The kernel queues the connection and its bytes, so the
        // child need not wait for the guard to accept.
        const test::ChildVerdict verdict = test::runInChild([&]() -> std::string {
            if (!test::dropToNobody())
                return "could not drop privileges";
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
            if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                return "could not connect as another user";
            if (::write(fd, "show", 4) != 4)
                return "could not write";
            ::close(fd);
            return {};
        });
        QVERIFY2(verdict.failure.empty(), verdict.failure.c_str());
        // Gives the guard time to accept the connection and read from it before the count is taken
        // to be final.
        QTest::qWait(200);
        QCOMPARE(shown.count(), 0);
        // The same word from the guard's own user still gets through, so the silence before was
        // due to the peer and not to a guard that had stopped listening.
        sendRaw(path, SingleInstanceGuard::showMessage);
        QTRY_COMPARE(shown.count(), 1);
    }

    void aRuntimeFolderOthersCanEnterIsNotUsed()
    {
        // The environment belongs to the whole process and other tests use the default path, so
        // the value must be put back.
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        test::TempDir dir;
        const auto shared = dir.makeDir("shared");
        // Sets mode 0777, so every user could enter the folder and replace what is in it.
        std::filesystem::permissions(shared, std::filesystem::perms::all);
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(shared.string()));
        SingleInstanceGuard open;
        qunsetenv("XDG_RUNTIME_DIR");
        SingleInstanceGuard none;
        // Restored before the checks, since a failing QCOMPARE returns at once. It also means that
        // both guards must have settled on their folder when they were made: one that looked again
        // in claim() would find the proper folder and not be unavailable.
        qputenv("XDG_RUNTIME_DIR", saved);
        QCOMPARE(open.claim(), SingleInstanceGuard::Claim::unavailable);
        QCOMPARE(none.claim(), SingleInstanceGuard::Claim::unavailable);
    }
};

SORVALINE_APP_TEST_MAIN(SingleInstanceGuardTest)
#include "SingleInstanceGuardTest.moc"
