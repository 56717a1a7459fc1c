#include "ReadOnlyTextKeys.h"

#include <QKeyEvent>

namespace sorvaline {

void ReadOnlyTextKeys::setText(QQuickItem* text)
{
    if (text_ == text)
        return;
    if (text_)
        text_->removeEventFilter(this);
    text_ = text;
    if (text_)
        text_->installEventFilter(this);
    Q_EMIT textChanged();
}

bool ReadOnlyTextKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == text_ && event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->matches(QKeySequence::Copy) && !key->matches(QKeySequence::SelectAll)) {
            // Unclaimed, it goes on to the items around the text and then to the window's shortcuts.
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace sorvaline
