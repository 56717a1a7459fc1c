// Revealing files through org.freedesktop.FileManager1 on a private bus, and the folder fallback.
#include "AppTestMain.h"
#include "PrivateBus.h"
#include "TempDir.h"

#include "services/linux/FileManagerRevealer.h"

using namespace sorvaline;

// Checks both ways of revealing a file: asking a file manager over D-Bus, and opening the
// containing folder when none answers. The fake records the addresses it is sent, and the revealer
// gets a callback in place of the real folder opener, so each test can see which way was taken.
// Every test has its own bus daemon, so a service registered in one is gone in the next.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> shown;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString&) { shown.append(uris); }
};

class FileRevealTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::PrivateBus> bus_;

private Q_SLOTS:
    void init()
    {
        bus_ = std::make_unique<test::PrivateBus>();
        // Without a daemon the tests are skipped, not failed, with the reason given by the bus.
        if (!bus_->isRunning())
            QSKIP(qPrintable(QStringLiteral("no private D-Bus daemon: ") + bus_->reason()));
    }

    void cleanup() { bus_.reset(); }

    void theFileManagerIsAskedToShowTheItems()
    {
        QDBusConnection serverBus = bus_->connect(QStringLiteral("files"));
        FakeFileManager manager;
        QVERIFY(serverBus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                         QDBusConnection::ExportAllSlots));
        QVERIFY(serverBus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        int folderOpens = 0;
        FileManagerRevealer revealer(bus_->connect(QStringLiteral("app")), [&](const QUrl&) { return ++folderOpens > 0; });
        QFuture<bool> shown = revealer.reveal({"/home/u/My Files/a#b.txt", "/home/u/x"});
        // The wait runs the event loop, which the fake needs too: it lives in this thread and
        // receives its call there. Blocking on the future would leave the call unanswered.
        QTRY_VERIFY(shown.isFinished());
        QVERIFY(shown.result());
        QCOMPARE(manager.shown.size(), 1);
        // The space must become %20 and the hash %23; a bare hash would start a fragment and cut
        // the file name short.
        QCOMPARE(manager.shown.at(0), (QStringList{QStringLiteral("file:///home/u/My%20Files/a%23b.txt"),
                                                    QStringLiteral("file:///home/u/x")}));
        QCOMPARE(folderOpens, 0);
    }

    void withoutAFileManagerOnlyTheFolderIsOpened()
    {
        test::TempDir dir;
        const auto file = dir.writeFile("project/build.log", "x");
        QList<QUrl> opened;
        FileManagerRevealer revealer(bus_->connect(QStringLiteral("app")), [&](const QUrl& url) {
            opened.append(url);
            return true;
        });
        QFuture<bool> shown = revealer.reveal({file});
        QTRY_VERIFY(shown.isFinished());
        QVERIFY(shown.result());
        QCOMPARE(opened, (QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString((dir / "project").string()))}));

        opened.clear();
        // Neither the file nor its folder exists, so the result is false and the callback must not
        // run.
        QFuture<bool> nothing = revealer.reveal({dir / "gone/file"});
        QTRY_VERIFY(nothing.isFinished());
        QVERIFY(!nothing.result());
        QVERIFY(opened.isEmpty());
    }
};

SORVALINE_APP_TEST_MAIN(FileRevealTest)
#include "FileRevealTest.moc"
