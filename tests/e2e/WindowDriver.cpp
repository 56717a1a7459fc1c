/*
 * Finds items in a Qt Quick window and sends it clicks, keys and wheel turns, then saves what it
 * looks like. Searches walk the item tree into a list, keep what the visibility test lets through
 * and take the first match, so tree order decides between equals. Input goes to the window at the
 * middle of an item, not to the item itself. Wheel turns share one rising time stamp and wait for
 * the scrolling to end, so positions read afterwards are at rest. Searches and grabs answer empty
 * or null once the window is gone; input needs it alive.
 */
#include "WindowDriver.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

namespace {

// Puts a parent before its children and appends to `out` without clearing it. The searches rely on
// this order for what counts as first.
void collect(QQuickItem* item, QList<QQuickItem*>& out)
{
    out.append(item);
    for (QQuickItem* child : item->childItems())
        collect(child, out);
}

// Goes by class name through the meta-object, which also matches derived types; callers then read
// the `text` property the same way for all three.
bool hasText(const QQuickItem* item)
{
    // Text and its subclasses; an input field shows its text too.
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

} // namespace

WindowDriver::WindowDriver(QQuickWindow* window, QDir pictures) : window_(window), pictures_(std::move(pictures))
{
    // Makes the folder itself along with missing parents, since saving an image creates none.
    pictures_.mkpath(QStringLiteral("."));
}

// Cuts the item's scene rectangle down by each clipping ancestor and the window, and asks for at
// least 1 by 1 to remain. Items lying on top are not considered. Needs a non-null item and a live
// window.
bool WindowDriver::isShown(QQuickItem* item) const
{
    if (!item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return false;
    QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (const QQuickItem* at = item; at; at = at->parentItem()) {
        // Visibility already takes in the ancestors, but opacity() is the item's own value, so
        // each ancestor has to be asked.
        if (at->opacity() <= 0.01)
            return false;
        // An item's own clip cuts its children, not itself.
        if (at != item && at->clip())
            area &= at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
    }
    // Rectangles that do not meet intersect to one of width 0, which fails the size test.
    area &= QRectF(0, 0, window_->width(), window_->height());
    return area.width() >= 1 && area.height() >= 1;
}

bool WindowDriver::isWhollyShown(QQuickItem* item) const
{
    if (!item || !isShown(item))
        return false;
    // The uncut rectangle is kept for comparison: a box 20 wide at x 230 in a window 240 wide
    // keeps 10, less than the 19.5 needed.
    const QRectF whole = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    QRectF area = whole;
    for (const QQuickItem* at = item->parentItem(); at; at = at->parentItem())
        if (at->clip())
            area &= at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
    area &= QRectF(0, 0, window_->width(), window_->height());
    // Half a point of rounding either way.
    return area.width() >= whole.width() - 0.5 && area.height() >= whole.height() - 0.5;
}

QQuickItem* WindowDriver::focusItem() const
{
    return window_ ? window_->activeFocusItem() : nullptr;
}

QList<QQuickItem*> WindowDriver::shownItems(QQuickItem* within) const
{
    QList<QQuickItem*> all;
    if (!window_)
        return all;
    // The starting item is in the list too, so a search within an item can return that item.
    collect(within ? within : window_->contentItem(), all);
    QList<QQuickItem*> shown;
    for (QQuickItem* item : all)
        if (isShown(item))
            shown.append(item);
    return shown;
}

QQuickItem* WindowDriver::shownText(const QString& text, QQuickItem* within) const
{
    for (QQuickItem* item : shownItems(within))
        if (hasText(item) && item->property("text").toString() == text)
            return item;
    return nullptr;
}

QQuickItem* WindowDriver::shownTextContaining(const QString& part, QQuickItem* within) const
{
    for (QQuickItem* item : shownItems(within))
        if (hasText(item) && item->property("text").toString().contains(part))
            return item;
    return nullptr;
}

QQuickItem* WindowDriver::shownNamed(const QString& objectName, QQuickItem* within) const
{
    for (QQuickItem* item : shownItems(within))
        if (item->objectName() == objectName)
            return item;
    return nullptr;
}

QStringList WindowDriver::shownTexts(QQuickItem* within) const
{
    QStringList texts;
    for (QQuickItem* item : shownItems(within))
        if (hasText(item) && !item->property("text").toString().isEmpty())
            texts.append(item->property("text").toString());
    return texts;
}

QQuickItem* WindowDriver::ancestorNamed(QQuickItem* item, const QString& prefix)
{
    // Starts at the item itself; a null item gives null.
    for (QQuickItem* at = item; at; at = at->parentItem())
        if (at->objectName().startsWith(prefix))
            return at;
    return nullptr;
}

bool WindowDriver::isEnabled(const QQuickItem* item)
{
    // A null item passes through no turn and counts as enabled, so check the lookup first.
    for (const QQuickItem* at = item; at; at = at->parentItem())
        if (!at->isEnabled())
            return false;
    return true;
}

void WindowDriver::click(QQuickItem* item) const
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    // A pointer that arrives first, as a hand would, so hover-driven controls are ready for the press.
    QTest::mouseMove(window_, centre.toPoint());
    // The window hands the press to whatever takes it at that point; whether the item is shown or
    // enabled is not checked here.
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

void WindowDriver::key(int key, int modifiers) const
{
    QTest::keyClick(window_, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
}

QList<QQuickItem*> WindowDriver::visibleItems(QQuickItem* within) const
{
    QList<QQuickItem*> all;
    if (window_)
        collect(within ? within : window_->contentItem(), all);
    // Unlike isShown, this ignores opacity, size and clipping, which keeps items that are scrolled
    // out of view.
    all.removeIf([](const QQuickItem* item) { return !item->isVisible(); });
    return all;
}

bool WindowDriver::scrollIntoView(QQuickItem* target, QQuickItem* flickable) const
{
    // Scrolling can make a view destroy its delegates, so both items are watched and the loop ends
    // when either goes.
    const QPointer<QQuickItem> watched(target);
    const QPointer<QQuickItem> over(flickable);
    // The bound ends the attempt for a target taller than the view, which can never fit.
    for (int step = 0; step < 60 && watched && over; ++step) {
        const QRectF wanted = watched->mapRectToScene(QRectF(0, 0, watched->width(), watched->height()));
        const QRectF view = over->mapRectToScene(QRectF(0, 0, over->width(), over->height()));
        if (wanted.top() >= view.top() && wanted.bottom() <= view.bottom())
            return true;
        // With a view from 0 to 100 and a target from 130 to 150, the bottom lies below, so the
        // turn is -120.
        wheel(over, wanted.bottom() > view.bottom() ? -120 : 120);
    }
    return false;
}

void WindowDriver::wheel(QQuickItem* over, int angle, int modifiers) const
{
    const QPointF centre = over->mapToScene(QPointF(over->width() / 2, over->height() / 2));
    QWheelEvent turn(centre, window_->mapToGlobal(centre), QPoint(0, angle / 3), QPoint(0, angle), Qt::NoButton,
                     Qt::KeyboardModifiers(modifiers), Qt::NoScrollPhase, false);
    // A flickable takes no second turn that carries the time of the first.
    lastTurnMs_ = std::max(quint64(QDateTime::currentMSecsSinceEpoch()), lastTurnMs_ + 1);
    // Two turns in one millisecond still differ: with the clock and the last stamp both at 1000,
    // this one gets 1001.
    turn.setTimestamp(lastTurnMs_);
    QCoreApplication::sendEvent(window_, &turn);
    QQuickItem* flickable = over;
    while (flickable && !flickable->inherits("QQuickFlickable"))
        flickable = flickable->parentItem();
    // With no flickable around `over`, or one destroyed meanwhile, the wait ends at once.
    const QPointer<QQuickItem> turned(flickable);
    // What a turn that never settles did is for the caller to judge by where things then stand.
    static_cast<void>(QTest::qWaitFor([&] { return !turned || !turned->property("moving").toBool(); }, 3000));
}

QImage WindowDriver::settledGrab(int limitMs) const
{
    if (!window_)
        return {};
    // Settled means three grabs in a row alike: one alike pair could be two frames that a busy machine
    // rendered without advancing an animation in between.
    constexpr int stepMs = 120;
    constexpr int alikeNeeded = 2;
    QImage last = window_->grabWindow();
    int alike = 0;
    QElapsedTimer clock;
    clock.start();
    // The limit is checked between grabs, so the call can run somewhat past it.
    while (alike < alikeNeeded && clock.elapsed() < limitMs && window_) {
        QTest::qWait(stepMs);
        QImage now = window_->grabWindow();
        // One differing grab starts the count again: A B B C C C ends at the third C.
        alike = now == last ? alike + 1 : 0;
        last = std::move(now);
    }
    return last;
}

bool WindowDriver::picture(const QString& name) const
{
    if (!window_)
        return false;
    // At the time limit this is the latest grab, even if something still moves.
    const QImage image = settledGrab();
    return !image.isNull() && image.save(pictures_.filePath(QStringLiteral("e2e-") + name + QStringLiteral(".png")));
}
