#pragma once
// Whether the window is drawn light or dark, and whether the desktop asks for less motion.
// Follows the desktop portal's colour scheme, else the lightness of the application palette;
// tests and previews force one scheme through the override.
#include <QColor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorvaline {

class Appearance : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(Scheme schemeOverride READ schemeOverride WRITE setSchemeOverride NOTIFY schemeOverrideChanged)
    Q_PROPERTY(bool desktopReducesMotion READ desktopReducesMotion NOTIFY desktopReducesMotionChanged)

public:
    enum Scheme { FollowDesktop, Light, Dark };
    Q_ENUM(Scheme)

    // The portal's values: 1 prefers dark, 2 prefers light, anything else leaves it to the palette.
    static bool isDark(std::optional<uint> portalScheme, const QColor& windowColour);

    explicit Appearance(QObject* parent = nullptr);
    // Follows the portal on `bus` instead of the session's.
    explicit Appearance(const QDBusConnection& bus, QObject* parent = nullptr);

    bool dark() const { return dark_; }
    Scheme schemeOverride() const { return override_; }
    void setSchemeOverride(Scheme scheme);
    bool desktopReducesMotion() const { return reducesMotion_; }

Q_SIGNALS:
    void darkChanged();
    void schemeOverrideChanged();
    void desktopReducesMotionChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void portalSettingChanged(const QDBusMessage& message);

private:
    void readPortal();
    void update();

    QDBusConnection bus_;
    std::optional<uint> portalScheme_;
    Scheme override_ = FollowDesktop;
    bool dark_ = false;
    bool reducesMotion_ = false;
};

} // namespace sorvaline
