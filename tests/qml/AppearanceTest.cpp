#include "Appearance.h"
#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace sorvaline {
namespace {

TEST(Appearance, ThePortalDecidesAndThePaletteOtherwise)
{
    const QColor darkWindow(0x20, 0x20, 0x20);
    const QColor lightWindow(0xEF, 0xEF, 0xEF);
    EXPECT_TRUE(Appearance::isDark(1u, lightWindow));
    EXPECT_FALSE(Appearance::isDark(2u, darkWindow));
    EXPECT_TRUE(Appearance::isDark(0u, darkWindow));
    EXPECT_FALSE(Appearance::isDark(0u, lightWindow));
    EXPECT_TRUE(Appearance::isDark(std::nullopt, darkWindow));
    EXPECT_FALSE(Appearance::isDark(7u, lightWindow));
    EXPECT_FALSE(Appearance::isDark(std::nullopt, QColor()));
}

TEST(Appearance, TheOverrideWinsAndNotifiesOnlyOnAChange)
{
    Appearance appearance;
    QSignalSpy darkChanged(&appearance, &Appearance::darkChanged);
    appearance.setSchemeOverride(Appearance::Dark);
    EXPECT_TRUE(appearance.dark());
    const qsizetype afterDark = darkChanged.count();
    appearance.setSchemeOverride(Appearance::Dark);
    EXPECT_EQ(darkChanged.count(), afterDark);
    appearance.setSchemeOverride(Appearance::Light);
    EXPECT_FALSE(appearance.dark());
    EXPECT_EQ(darkChanged.count(), afterDark + 1);
}


// The desktop portal's settings as a desktop serves them: Read answers the colour scheme it holds, and a
// change is announced by SettingChanged.
class PortalSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit PortalSettings(uint scheme) : scheme_(scheme) {}

    void announce(const QDBusConnection& bus, const QString& group, const QString& key, uint value)
    {
        if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            scheme_ = value;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        bus.send(signal);
    }

public Q_SLOTS:
    // Read wraps the value in a second variant.
    QDBusVariant Read(const QString& group, const QString& key)
    {
        if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme_)));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(true)));
    }

private:
    uint scheme_;
};

// A desktop switched between light and dark while the program runs: the window follows at once, unless
// the scheme is set for it, and other settings leave it alone.
TEST(Appearance, FollowsTheDesktopsSchemeAsItChanges)
{
    test::PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << bus.reason().toStdString();
    QDBusConnection desktop = bus.connect(QStringLiteral("portal"));
    PortalSettings portal(1);
    ASSERT_TRUE(desktop.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    Appearance appearance(bus.connect(QStringLiteral("program")));
    QSignalSpy darkChanged(&appearance, &Appearance::darkChanged);
    // The scheme the desktop has at start.
    ASSERT_TRUE(appearance.dark() || darkChanged.wait(5000));
    EXPECT_TRUE(appearance.dark());

    const auto switchTo = [&](uint scheme) {
        darkChanged.clear();
        portal.announce(desktop, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), scheme);
        return darkChanged.wait(5000);
    };
    ASSERT_TRUE(switchTo(2)) << "the switch to light was not followed";
    EXPECT_FALSE(appearance.dark());
    ASSERT_TRUE(switchTo(1)) << "the switch to dark was not followed";
    EXPECT_TRUE(appearance.dark());

    // Another setting of the same group, then a scheme chosen for the window, which the desktop's does not move.
    // The portal's signals arrive in order: once the last one is seen, the ones before it were too.
    portal.announce(desktop, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 2);
    appearance.setSchemeOverride(Appearance::Light);
    darkChanged.clear();
    QSignalSpy motion(&appearance, &Appearance::desktopReducesMotionChanged);
    portal.announce(desktop, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1);
    portal.announce(desktop, QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), 0);
    ASSERT_TRUE(motion.wait(5000));
    EXPECT_FALSE(appearance.dark());
    EXPECT_EQ(darkChanged.count(), 0);
    // Following the desktop again takes its scheme of now.
    appearance.setSchemeOverride(Appearance::FollowDesktop);
    EXPECT_TRUE(appearance.dark());
}

} // namespace
} // namespace sorvaline

#include "AppearanceTest.moc"
