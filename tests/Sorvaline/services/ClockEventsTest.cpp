// Wake notices from logind's signal on a stand-in system bus, and time-zone changes.
#include "AppTestMain.h"
#include "PrivateBus.h"
#include "TempDir.h"

#include "services/linux/LinuxClockEvents.h"

#include <QDBusMessage>
#include <QFile>
#include <QSignalSpy>

using namespace sorvaline;

namespace {

// An unreadable file gives an empty zone instead of a failure.
QByteArray readZone(const std::filesystem::path& file)
{
    QFile f(QString::fromStdString(file.string()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class ClockEventsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wakingFromSleepIsToldOnce()
    {
        test::PrivateBus bus;
        if (!bus.isRunning())
            QSKIP(qPrintable(QStringLiteral("no private D-Bus daemon: ") + bus.reason()));
        QDBusConnection logind = bus.connect(QStringLiteral("logind"));
        // The name is taken on the private bus before the events object is built, so the sleep
        // watch has its service there from the start.
        QVERIFY(logind.registerService(QStringLiteral("org.freedesktop.login1")));
        test::TempDir dir;
        LinuxClockEvents::Options options;
        options.bus = bus.connect(QStringLiteral("app"));
        options.zoneFolder = QString::fromStdString(dir.path().string());
        // A constant zone, so a notice in the zone spy would have to be a false one.
        options.zoneID = [] { return QByteArray("UTC"); };
        LinuxClockEvents events(options);
        QVERIFY(events.watchesSleep());
        QSignalSpy woke(&events, &SystemClockEvents::didWake);
        QSignalSpy zone(&events, &SystemClockEvents::timeZoneDidChange);

        const auto prepare = [&](bool starting) {
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                             QStringLiteral("org.freedesktop.login1.Manager"),
                                                             QStringLiteral("PrepareForSleep"));
            // logind sends this signal twice: true before going to sleep, false after waking.
            signal << starting;
            QVERIFY(logind.send(signal));
        };
        prepare(true);
        // Gives a wrong notice time to arrive; a check right after sending would pass even if
        // going to sleep were taken for waking.
        QTest::qWait(100);
        QCOMPARE(woke.count(), 0);
        prepare(false);
        QTRY_COMPARE(woke.count(), 1);
        QCOMPARE(zone.count(), 0);
    }

    void withoutASystemBusTheOtherNoticesStillWork()
    {
        test::TempDir dir;
        const auto zoneFile = dir.writeFile("timezone", "Europe/Berlin");
        LinuxClockEvents::Options options;
        options.bus = QDBusConnection::systemBus(); // unreachable in tests
        options.zoneFolder = QString::fromStdString(dir.path().string());
        // The zone is read again on every call, so a replaced file shows its new content.
        options.zoneID = [zoneFile] { return readZone(zoneFile); };
        LinuxClockEvents events(options);
        QVERIFY(!events.watchesSleep());
        QVERIFY(events.watchesClockSteps());
        QSignalSpy zone(&events, &SystemClockEvents::timeZoneDidChange);

        // Something else in the folder changes: the zone did not.
        dir.writeFile("hostname", "box");
        QTest::qWait(300);
        QCOMPARE(zone.count(), 0);
        // The zone file is replaced the way tools do it, by a rename.
        dir.writeFile("timezone.new", "Asia/Tokyo");
        // A rename puts a new file under the old name, so a watch tied to the old file would go
        // silent. Writing timezone.new beforehand also changes the folder, but the zone read is
        // still the old one, so only one notice may come.
        std::filesystem::rename(dir / "timezone.new", zoneFile);
        QTRY_COMPARE(zone.count(), 1);
        dir.writeFile("timezone.new", "America/Lima");
        // The second replacement shows that watching goes on after the first one.
        std::filesystem::rename(dir / "timezone.new", zoneFile);
        QTRY_COMPARE(zone.count(), 2);
    }
};

SORVALINE_APP_TEST_MAIN(ClockEventsTest)
#include "ClockEventsTest.moc"
