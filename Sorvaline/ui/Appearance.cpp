/*
 * Combines three inputs into one dark flag: the override, the portal's colour scheme and the
 * application palette. Portal signals, replies to the first reads and palette events store what
 * they bring and then call update, which recomputes the flag and signals only a real change.
 * Reduced motion travels beside it, from the portal alone, and never passes through update. Portal
 * calls are asynchronous, so the object starts from the palette and corrects itself once replies
 * arrive through the event loop.
 */
#include "Appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace sorvaline {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString schemeKey = QStringLiteral("color-scheme");
const QString interfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

// Read() wraps the value in one more variant than ReadOne() does; unwrap whatever comes.
QVariant unwrapped(QVariant value)
{
    // Loops because the depth varies: a scheme of 1 may come plain, in one variant or in two, and
    // ends as the plain 1 each time.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<uint> schemeFrom(const QVariant& value)
{
    // A value that isn't a number becomes nullopt, which leaves the choice to the palette, rather
    // than a 0 that looks like an answer.
    bool ok = false;
    const uint scheme = unwrapped(value).toUInt(&ok);
    return ok ? std::optional(scheme) : std::nullopt;
}

} // namespace

bool Appearance::isDark(std::optional<uint> portalScheme, const QColor& windowColour)
{
    if (portalScheme == 1u)
        return true;
    if (portalScheme == 2u)
        return false;
    // Lightness runs from 0 to 1: a window of #202020 has about 0.13 and counts as dark, while
    // exactly 0.5 counts as light. An invalid colour counts as light.
    return windowColour.isValid() && windowColour.lightnessF() < 0.5;
}

Appearance::Appearance(QObject* parent)
    : Appearance(QDBusConnection::sessionBus(), parent)
{
}

Appearance::Appearance(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus)
{
    if (qApp)
        qApp->installEventFilter(this);
    if (bus_.isConnected()) {
        // Taken as the whole message: Qt 6.4 never called a slot typed (QString, QString, QDBusVariant) for it.
        bus_.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), QStringLiteral("ssv"),
                     this, SLOT(portalSettingChanged(QDBusMessage)));
        // Asked after subscribing, so a change made between the two steps still arrives as a
        // signal.
        readPortal();
    }
    update();
}

void Appearance::setSchemeOverride(Scheme scheme)
{
    if (scheme == override_)
        return;
    override_ = scheme;
    // Sent before update runs, so a handler that reads dark here still sees the old value;
    // darkChanged follows if it differs.
    Q_EMIT schemeOverrideChanged();
    update();
}

bool Appearance::eventFilter(QObject* watched, QEvent* event)
{
    // A filter on the application object sees the events of other objects too, so the check on
    // watched keeps this to the application's own palette change. The event is passed on, not
    // consumed.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        update();
    return QObject::eventFilter(watched, event);
}

void Appearance::portalSettingChanged(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() != 3)
        return;
    const QString group = arguments.at(0).toString();
    const QString key = arguments.at(1).toString();
    const QVariant& value = arguments.at(2);
    if (group == appearanceGroup && key == schemeKey) {
        portalScheme_ = schemeFrom(value);
        update();
    } else if (group == interfaceGroup && key == animationsKey) {
        const bool reduces = !unwrapped(value).toBool();
        if (reduces != reducesMotion_) {
            reducesMotion_ = reduces;
            Q_EMIT desktopReducesMotionChanged();
        }
    }
}

void Appearance::readPortal()
{
    auto ask = [this](const QString& group, const QString& key, auto apply) {
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                           QStringLiteral("Read"));
        call << group << key;
        // Waits at most 2000 ms without blocking. The watcher is a child of this object, so it
        // goes too if this object is destroyed before the reply.
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 2000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [apply](QDBusPendingCallWatcher* w) {
            QDBusPendingReply<QVariant> reply = *w;
            // On an error, such as no portal running or a timeout, the current state stays as it
            // is.
            if (!reply.isError())
                apply(reply.value());
            w->deleteLater();
        });
    };
    ask(appearanceGroup, schemeKey, [this](const QVariant& value) {
        portalScheme_ = schemeFrom(value);
        update();
    });
    ask(interfaceGroup, animationsKey, [this](const QVariant& value) {
        const QVariant enabled = unwrapped(value);
        // An empty variant would convert to false and be taken for a wish for less motion.
        if (!enabled.isValid())
            return;
        const bool reduces = !enabled.toBool();
        if (reduces != reducesMotion_) {
            reducesMotion_ = reduces;
            Q_EMIT desktopReducesMotionChanged();
        }
    });
}

void Appearance::update()
{
    bool dark = false;
    switch (override_) {
    case Light:
        dark = false;
        break;
    case Dark:
        dark = true;
        break;
    case FollowDesktop:
        // Without an application object there is no palette to ask; the invalid colour then means
        // light unless the portal says otherwise.
        dark = isDark(portalScheme_, qApp ? QGuiApplication::palette().color(QPalette::Window) : QColor());
        break;
    }
    if (dark != dark_) {
        dark_ = dark;
        Q_EMIT darkChanged();
    }
}

} // namespace sorvaline
