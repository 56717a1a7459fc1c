/*
 * Alerts go out as desktop notifications here, and a click brings the user back to the right
 * place. An AlertRoute is flattened into a string map, travels as the notification's userInfo and
 * is parsed again when the notification is opened. The posting tests give
 * UserNotificationsNotifier a pointer to a fake desktop service, then read what was posted, make
 * it refuse, or open a post by its index. The fake is declared before the notifier, so it outlives
 * the object that points to it.
 */
#include "monitor/UserNotificationsNotifier.h"
#include "testing/FakeDesktopNotifications.h"

#include "AppTestMain.h"
#include "MonitorFakes.h"

#include <qcoro/qcorotask.h>

using namespace sorvaline;

namespace {

const Alert anAlert{AlertKind{AlertKind::BackupMissing{}}, QStringLiteral("t"), QStringLiteral("b")};

} // namespace

class NotifierTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void routesTravelAsTextsAndComeBack()
    {
        const AlertRoute toItem{SourceID::docker, QStringLiteral("docker.buildCache"), std::nullopt};
        const QVariantMap info = toItem.userInfo();
        // The absent section leaves no "screen" key at all; an empty value under that key would
        // make the maps differ.
        QCOMPARE(info, (QVariantMap{{"source", "docker"}, {"item", "docker.buildCache"}}));
        QCOMPARE(AlertRoute::fromUserInfo(info), toItem);
        QCOMPARE(AlertRoute{}.userInfo(), QVariantMap{});

        struct Case {
            const char* name;
            QVariantMap info;
            AlertRoute expected;
        };
        // A known screen wins and drops source and item; an unknown one falls through to the
        // source. The item has to be a real string: QVariant would gladly turn 42 into "42", so
        // the parser must look at the type, not just convert.
        const Case cases[] = {
            {"screen wins", {{"screen", "quarantine"}, {"source", "docker"}, {"item", "x"}},
             {std::nullopt, std::nullopt, SidebarSection::quarantine}},
            {"unknown screen, source without item", {{"screen", "nowhere"}, {"source", "claudeCode"}},
             {SourceID::claudeCode, std::nullopt, std::nullopt}},
            {"numeric item ignored", {{"source", "logs"}, {"item", 42}}, {SourceID::logs, std::nullopt, std::nullopt}},
            {"source is case-sensitive", {{"source", "Docker"}}, {}},
            {"foreign notification", {{"something", "else"}}, {}},
        };
        for (const Case& c : cases)
            QVERIFY2(AlertRoute::fromUserInfo(c.info) == c.expected, c.name);
    }

    void eachPostIsAFreshNotificationCarryingItsRoute()
    {
        testing::FakeDesktopNotifications service;
        UserNotificationsNotifier notifier(&service);
        const RoutedAlert alert{Alert{AlertKind{AlertKind::BackupMissing{}}, "Title", "Body"},
                                AlertRoute{std::nullopt, std::nullopt, SidebarSection::settings}};
        QCoro::waitFor(notifier.post(alert));
        // Posting the same alert again must give a second entry, so nothing may be merged by equal
        // content.
        QCoro::waitFor(notifier.post(alert));
        QCOMPARE(service.posted.size(), std::size_t(2));
        QCOMPARE(service.posted[0].title, QStringLiteral("Title"));
        QCOMPARE(service.posted[0].body, QStringLiteral("Body"));
        QCOMPARE(service.posted[0].userInfo, (QVariantMap{{"screen", "settings"}}));
    }

    void aRefusedPostIsLoggedAndSwallowed()
    {
        testing::FakeDesktopNotifications service;
        service.shows = false;
        UserNotificationsNotifier notifier(&service);
        test::MonitoringLogCapture log;
        // The wait returns normally although the fake refuses: the caller sees no failure, and the
        // single log line is the only trace.
        QCoro::waitFor(notifier.post(RoutedAlert{anAlert, {}}));
        QCOMPARE(log.count(QStringLiteral("notification not posted")), 1);
    }

    void openingANotificationHandsItsRouteOn()
    {
        testing::FakeDesktopNotifications service;
        UserNotificationsNotifier notifier(&service);
        const RoutedAlert alert{anAlert, AlertRoute{SourceID::simulators, QStringLiteral("sim.1"), std::nullopt}};
        QCoro::waitFor(notifier.post(alert));
        QCoro::waitFor(notifier.post(RoutedAlert{anAlert, {}}));
        service.open(0); // before the shell set onOpen: nothing happens
        std::vector<AlertRoute> opened;
        // The handler is set after both posts, so the routes it receives must come from the
        // notifications themselves.
        notifier.onOpen = [&opened](const AlertRoute& route) { opened.push_back(route); };
        service.open(0);
        service.open(1);
        // Two and not three: the open made before the handler existed is dropped, not kept for
        // later.
        QCOMPARE(opened.size(), std::size_t(2));
        QCOMPARE(opened[0], alert.route);
        // A post without a route still reaches the handler, with an empty route.
        QCOMPARE(opened[1], AlertRoute{});
    }

    void permissionFollowsWhetherTheServiceIsThere()
    {
        testing::FakeDesktopNotifications service;
        UserNotificationsNotifier notifier(&service);
        QCOMPARE(QCoro::waitFor(notifier.permission()), NotificationPermission::allowed);
        QVERIFY(QCoro::waitFor(notifier.requestAuthorization()).granted);
        // Only the tray fallback: posts may still show, but the desktop's notifications are off.
        service.service = false;
        // The same notifier now answers differently, so the state of the service has to be asked
        // on each call and not remembered from construction.
        QCOMPARE(QCoro::waitFor(notifier.permission()), NotificationPermission::denied);
        QVERIFY(!QCoro::waitFor(notifier.requestAuthorization()).granted);
    }

    void settingsAddress()
    {
        QCOMPARE(UserNotificationsNotifier::settingsURL(QStringLiteral("com.marrowfield.sorvaline")).toString(),
                 QStringLiteral("x-apple.systempreferences:com.apple.Notifications-Settings.extension?id=com.marrowfield.sorvaline"));
        // Without an id the whole query part is left out, not just its value.
        QCOMPARE(UserNotificationsNotifier::settingsURL({}).toString(),
                 QStringLiteral("x-apple.systempreferences:com.apple.Notifications-Settings.extension"));
    }
};

SORVALINE_APP_TEST_MAIN(NotifierTest)
#include "NotifierTest.moc"
