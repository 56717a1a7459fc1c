#pragma once
// Serves the bundled monochrome symbols to QML as "image://symbol/<name>/<colour>", drawn in that
// colour (hex, with or without alpha, no "#") at the size the image asks for.
#include <QQuickImageProvider>

namespace sorvaline {

class SymbolImageProvider : public QQuickImageProvider {
public:
    SymbolImageProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    static QImage render(const QString& name, const QColor& colour, const QSize& size);
};

} // namespace sorvaline
