// Notifications over org.freedesktop.Notifications on a private bus, and the tray fallback.
#include "AppTestMain.h"
#include "PrivateBus.h"

#include "services/linux/FreedesktopNotifications.h"

#include <QDBusMessage>
#include <QSignalSpy>

using namespace sorvaline;

// A notification server that records what it was sent.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Holds the arguments the tests compare. Notify drops the rest (the id to replace, the icon,
    // the hints and the timeout), so a test that needs one of those must add a field here.
    struct Call {
        QString appName, summary, body;
        QStringList actions;
    };
    std::vector<Call> calls;
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
    // The first post gets 40 and the second 41. The signals in the tests name these numbers
    // literally, so changing the start value breaks them.
    uint nextID = 40;

public Q_SLOTS:
    // QtDBus finds this slot by its argument types, so the unused parameters must stay for the
    // call to match the standard Notify signature. The returned id is what later signals must
    // carry to refer to this notification.
    uint Notify(const QString& appName, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap&, int)
    {
        calls.push_back({appName, summary, body, actions});
        return nextID++;
    }
    // Answers with the list as it stands when asked, so a test must change capabilities before the
    // client asks.
    QStringList GetCapabilities() { return capabilities; }
};

// Runs the notification client against a fake server, both joined to a private bus that is made
// anew for each test. A post travels over the bus to the server's recorder, and the test then
// plays the server's part by sending signals back from the same connection. What the client makes
// of them is seen through its opened signal and its count of pending notifications. The last test
// registers no server, so posts have to go through the tray callback.
class NotificationsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::PrivateBus> bus_;

    // Sends a signal as the server would, from the connection given. The arguments must have the
    // exact D-Bus types, hence uint(40) and not a plain int in the callers. A failing QVERIFY here
    // marks the test as failed but returns from this helper alone.
    static void emitSignal(QDBusConnection& server, const QString& name, const QVariantList& arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"), name);
        signal.setArguments(arguments);
        QVERIFY(server.send(signal));
    }

private Q_SLOTS:
    void init()
    {
        bus_ = std::make_unique<test::PrivateBus>();
        // Without a daemon there is nothing to test against, so the test is skipped with the
        // reason and does not count as failed.
        if (!bus_->isRunning())
            QSKIP(qPrintable(QStringLiteral("no private D-Bus daemon: ") + bus_->reason()));
    }

    // Runs after the test's own connections and objects have gone out of scope, and takes the
    // registered service name away with the bus, so the next test starts with no server.
    void cleanup() { bus_.reset(); }

    void opensOnlyTheNotificationsItPosted()
    {
        // Server and client get a connection each, so calls and signals cross the bus as they
        // would between two processes.
        QDBusConnection serverBus = bus_->connect(QStringLiteral("server"));
        FakeNotificationServer server;
        QVERIFY(serverBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                         QDBusConnection::ExportAllSlots));
        // The object is registered before the name, so whoever sees the name can already call it.
        // Both come before the client is made, because hasService() is checked right after.
        QVERIFY(serverBus.registerService(QStringLiteral("org.freedesktop.Notifications")));

        FreedesktopNotifications notifications(bus_->connect(QStringLiteral("app")), QStringLiteral("Sorvaline"));
        QVERIFY(notifications.hasService());
        QSignalSpy opened(&notifications, &DesktopNotifications::opened);
        const QVariantMap route{{QStringLiteral("source"), QStringLiteral("xcode")}};
        QFuture<bool> first = notifications.post({QStringLiteral("Xcode grew"), QStringLiteral("a <b> & c"), route});
        QTRY_VERIFY(first.isFinished());
        QVERIFY(first.result());
        // Same title and body as the first, but an empty route. The two differ by id alone, and
        // both must be kept.
        QFuture<bool> second = notifications.post({QStringLiteral("Xcode grew"), QStringLiteral("a <b> & c"), {}});
        QTRY_VERIFY(second.isFinished());
        QCOMPARE(server.calls.size(), std::size_t(2));
        QCOMPARE(server.calls[0].appName, QStringLiteral("Sorvaline"));
        // This server shows bodies as they are.
        QCOMPARE(server.calls[0].body, QStringLiteral("a <b> & c"));
        // "default" is the action key a server reports when the user clicks the notification
        // itself, so without it in the list no click would come back.
        QVERIFY(server.calls[0].actions.contains(QStringLiteral("default")));
        QCOMPARE(notifications.pendingCount(), std::size_t(2));

        // Another application's notification, and an action other than opening: ignored.
        emitSignal(serverBus, QStringLiteral("ActionInvoked"), {uint(7), QStringLiteral("default")});
        // Id 40 is pending, but this action is not the opening one. It must also leave 40 pending,
        // since a later signal still has to open it.
        emitSignal(serverBus, QStringLiteral("ActionInvoked"), {uint(40), QStringLiteral("snooze")});
        // The second one closes unopened.
        emitSignal(serverBus, QStringLiteral("NotificationClosed"), {uint(41), uint(2)});
        // Id 41 was closed by the signal before, so this late action must find nothing to open.
        emitSignal(serverBus, QStringLiteral("ActionInvoked"), {uint(41), QStringLiteral("default")});
        // Signals from one connection arrive in order, so once this one has had its effect the
        // four before it have been handled. A count of 1 with the first post's route shows that
        // none of them opened anything.
        emitSignal(serverBus, QStringLiteral("ActionInvoked"), {uint(40), QStringLiteral("default")});
        QTRY_COMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).toMap(), route);
        // Opening is once per notification.
        emitSignal(serverBus, QStringLiteral("ActionInvoked"), {uint(40), QStringLiteral("default")});
        // A signal that must not come cannot be waited for, so the event loop runs for a fixed
        // time before the count is checked again.
        QTest::qWait(100);
        QCOMPARE(opened.count(), 1);
        // Opening removed 40 and closing removed 41, which takes the count from 2 to 0.
        QCOMPARE(notifications.pendingCount(), std::size_t(0));
    }

    void aServerThatReadsMarkupGetsTheBodyEscaped()
    {
        QDBusConnection serverBus = bus_->connect(QStringLiteral("server"));
        FakeNotificationServer server;
        // Added before the client exists, so it holds whenever the client asks. This is the one
        // difference from the server in the test above, where the body went out unchanged.
        server.capabilities.append(QStringLiteral("body-markup"));
        QVERIFY(serverBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                         QDBusConnection::ExportAllSlots));
        QVERIFY(serverBus.registerService(QStringLiteral("org.freedesktop.Notifications")));
        FreedesktopNotifications notifications(bus_->connect(QStringLiteral("app")), QStringLiteral("Sorvaline"));
        QFuture<bool> posted = notifications.post({QStringLiteral("t"), QStringLiteral("<b>~/a&b</b>"), {}});
        QTRY_VERIFY(posted.isFinished());
        // Each < and > becomes an entity and & becomes &amp;, while ~ and / stay. The & must be
        // replaced first or in the same pass, or &lt; would turn into &amp;lt;.
        QCOMPARE(server.calls.at(0).body, QStringLiteral("&lt;b&gt;~/a&amp;b&lt;/b&gt;"));
    }

    void withoutAServerTheTrayShowsTheMessage()
    {
        FreedesktopNotifications notifications(bus_->connect(QStringLiteral("app")), QStringLiteral("Sorvaline"));
        QVERIFY(!notifications.hasService());
        QSignalSpy opened(&notifications, &DesktopNotifications::opened);

        // With neither a server nor a tray callback the future must still finish, with false, so a
        // caller is not left waiting.
        QFuture<bool> unseen = notifications.post({QStringLiteral("t"), QStringLiteral("b"), {}});
        QTRY_VERIFY(unseen.isFinished());
        QVERIFY(!unseen.result());

        QStringList tray;
        // The callback's return value says whether the message was shown, and it becomes the
        // result of the post.
        notifications.setTrayFallback([&](const QString& title, const QString& body) {
            tray << title << body;
            return true;
        });
        const QVariantMap route{{QStringLiteral("screen"), QStringLiteral("quarantine")}};
        QFuture<bool> shown = notifications.post({QStringLiteral("Cleanup"), QStringLiteral("Moved 3 items"), route});
        QTRY_VERIFY(shown.isFinished());
        QVERIFY(shown.result());
        QCOMPARE(tray, (QStringList{QStringLiteral("Cleanup"), QStringLiteral("Moved 3 items")}));
        // A tray click carries no id, so the client has to remember the route of the message
        // shown. The first click uses it up and the second opens nothing.
        notifications.trayMessageClicked();
        notifications.trayMessageClicked();
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).toMap(), route);
    }
};

SORVALINE_APP_TEST_MAIN(NotificationsTest)
#include "NotificationsTest.moc"
