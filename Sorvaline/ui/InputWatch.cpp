#include "InputWatch.h"

#include <QGuiApplication>
#include <QInputEvent>
#include <QKeyEvent>
#include <QWindow>

namespace sorvaline {

namespace {

bool isModifier(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

} // namespace

InputWatch::InputWatch(QObject* parent) : QObject(parent)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
    // A window that loses the keyboard never hears Alt let go: Alt+Tab to another window.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::focusWindowChanged, this, [this] { setAltHeld(false); });
}

void InputWatch::setMenuOpen(bool open)
{
    if (menuOpen_ == open)
        return;
    menuOpen_ = open;
    Q_EMIT menuOpenChanged();
}

bool InputWatch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    // A key a shortcut takes comes only as its override, never as a press.
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() != QEvent::KeyRelease && !isModifier(key->key()) && !menuOpen_)
            setByKeys(true);
        if (key->key() == Qt::Key_Alt)
            setAltHeld(event->type() != QEvent::KeyRelease);
        else if (!(key->modifiers() & Qt::AltModifier))
            setAltHeld(false);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        setByKeys(false);
        [[fallthrough]];
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        // An Alt+drag the window manager took never tells the window that Alt was let go.
        if (!(static_cast<QInputEvent*>(event)->modifiers() & Qt::AltModifier))
            setAltHeld(false);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void InputWatch::setByKeys(bool byKeys)
{
    if (byKeys_ == byKeys)
        return;
    byKeys_ = byKeys;
    Q_EMIT byKeysChanged();
}

void InputWatch::setAltHeld(bool held)
{
    if (altHeld_ == held)
        return;
    altHeld_ = held;
    Q_EMIT altHeldChanged();
}

} // namespace sorvaline
