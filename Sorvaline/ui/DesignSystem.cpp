/*
 * Registers the QML import path and symbol images on the given engine, but sets the font for the
 * whole application.
 */
#include "DesignSystem.h"

#include "SymbolImageProvider.h"

#include <QFont>
#include <QGuiApplication>
#include <QQmlEngine>

namespace sorvaline {

void installDesignSystem(QQmlEngine& engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The engine takes ownership of the provider.
    engine.addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
    QFont font(QString::fromLatin1(designFontFamily));
    font.setPixelSize(13);
    QGuiApplication::setFont(font);
}

} // namespace sorvaline
