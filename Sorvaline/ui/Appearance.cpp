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
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<uint> schemeFrom(const QVariant& value)
{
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
    return windowColour.isValid() && windowColour.lightnessF() < 0.5;
}

Appearance::Appearance(QObject* parent)
    : QObject(parent)
{
    if (qApp)
        qApp->installEventFilter(this);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
        readPortal();
    }
    update();
}

void Appearance::setSchemeOverride(Scheme scheme)
{
    if (scheme == override_)
        return;
    override_ = scheme;
    Q_EMIT schemeOverrideChanged();
    update();
}

bool Appearance::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        update();
    return QObject::eventFilter(watched, event);
}

void Appearance::portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group == appearanceGroup && key == schemeKey) {
        portalScheme_ = schemeFrom(value.variant());
        update();
    } else if (group == interfaceGroup && key == animationsKey) {
        const bool reduces = !unwrapped(value.variant()).toBool();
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
        auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [apply](QDBusPendingCallWatcher* w) {
            QDBusPendingReply<QVariant> reply = *w;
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
        dark = isDark(portalScheme_, qApp ? QGuiApplication::palette().color(QPalette::Window) : QColor());
        break;
    }
    if (dark != dark_) {
        dark_ = dark;
        Q_EMIT darkChanged();
    }
}

} // namespace sorvaline
