/*
 * Turns an image id into a tinted picture. requestImage splits the id into name and colour and
 * settles the size; render looks the name up in the symbol table, draws the SVG and recolours it,
 * giving a null image when the symbol is missing or unreadable.
 */
#include "SymbolImageProvider.h"

#include "viewmodels/SymbolTable.h"

#include <QLoggingCategory>
#include <QPainter>
#include <QSvgRenderer>

namespace sorvaline {

namespace {

Q_LOGGING_CATEGORY(symbolsLog, "sorvaline.symbols")

constexpr int defaultSide = 24;

} // namespace

SymbolImageProvider::SymbolImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage SymbolImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    // Split at the last slash: "lock/ff0000" gives the lock in red, and a bare "lock" is drawn
    // black.
    const qsizetype slash = id.lastIndexOf(u'/');
    const QString name = slash < 0 ? id : id.left(slash);
    const QColor colour = slash < 0 ? QColor(Qt::black) : QColor(u'#' + id.mid(slash + 1));

    QSize target = requestedSize;
    // A side that is zero or negative is open: 0x0 becomes 24x24 and 32x0 becomes 32x32.
    if (target.width() <= 0 && target.height() <= 0)
        target = QSize(defaultSide, defaultSide);
    else if (target.width() <= 0)
        target.setWidth(target.height());
    else if (target.height() <= 0)
        target.setHeight(target.width());

    QImage image = render(name, colour.isValid() ? colour : QColor(Qt::black), target);
    if (size)
        *size = image.size();
    return image;
}

QImage SymbolImageProvider::render(const QString& name, const QColor& colour, const QSize& size)
{
    const std::optional<QString> resource = symbolResource(name);
    if (!resource) {
        qCWarning(symbolsLog) << "no symbol named" << name;
        return {};
    }
    QSvgRenderer svg(*resource);
    if (!svg.isValid()) {
        qCWarning(symbolsLog) << "unreadable symbol file" << *resource;
        return {};
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the recolouring below depends on their alpha, so it
    // must start transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    // The files draw in one colour; keep their coverage and paint it in the asked colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colour);
    // The painter would otherwise still be active on the image when it is returned.
    painter.end();
    return image;
}

} // namespace sorvaline
