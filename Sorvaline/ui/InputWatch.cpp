#include "InputWatch.h"

#include <QCoreApplication>
#include <QInputEvent>
#include <QKeyEvent>

namespace sorvaline {

InputWatch::InputWatch(QObject* parent) : QObject(parent)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

bool InputWatch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::KeyPress)
            setByKeys(true);
        if (key->key() == Qt::Key_Alt)
            setAltHeld(event->type() == QEvent::KeyPress);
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
