/*
 * Puts plain text on the desktop clipboard or on the primary selection.
 */
#include "services/linux/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace sorvaline {

void SystemClipboard::setString(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    auto* data = new QMimeData;
    data->setText(text);
    // The clipboard takes ownership of the data object, so it is not deleted here.
    clipboard->setMimeData(data, QClipboard::Clipboard);
}

void SystemClipboard::setSelectionString(const QString& text)
{
    // The clipboard itself stays untouched; without a primary selection the call does nothing.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection())
        clipboard->setText(text, QClipboard::Selection);
}

} // namespace sorvaline
