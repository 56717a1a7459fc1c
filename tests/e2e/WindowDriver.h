#pragma once
// Reads and drives a program's window the way a person does: it finds what the window shows by its
// text or object name, presses keys and clicks at the middle of what it found through Qt's test input,
// and saves a picture of the window. It never reaches behind the window into a model.
#include <QDir>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QQuickItem;
class QQuickWindow;

class WindowDriver {
public:
    WindowDriver(QQuickWindow* window, QDir pictures);

    QQuickWindow* window() const { return window_; }

    // Items a person can see: shown, not transparent, of some size and inside the window and every
    // clipping ancestor. `within` narrows the search to one item's descendants.
    QList<QQuickItem*> shownItems(QQuickItem* within = nullptr) const;
    // A shown text item whose text is exactly `text`; the first in the window's tree order.
    QQuickItem* shownText(const QString& text, QQuickItem* within = nullptr) const;
    // A shown text item whose text contains `part`.
    QQuickItem* shownTextContaining(const QString& part, QQuickItem* within = nullptr) const;
    // A shown item with this object name.
    QQuickItem* shownNamed(const QString& objectName, QQuickItem* within = nullptr) const;
    // Every shown text, in tree order.
    QStringList shownTexts(QQuickItem* within = nullptr) const;
    // The nearest ancestor (or the item itself) whose object name starts with `prefix`.
    static QQuickItem* ancestorNamed(QQuickItem* item, const QString& prefix);
    // Whether the item and every ancestor are enabled.
    static bool isEnabled(const QQuickItem* item);

    // Whether a person sees all of the item: shown, and nothing of it cut off by the window or by a
    // clipping ancestor.
    bool isWhollyShown(QQuickItem* item) const;
    // The item that takes the keys now; null when none does.
    QQuickItem* focusItem() const;

    void click(QQuickItem* item) const;
    void key(int key, int modifiers = 0) const;
    // Items that are shown wherever they lie, also those scrolled out of view.
    QList<QQuickItem*> visibleItems(QQuickItem* within = nullptr) const;
    // Turns the mouse wheel over `flickable` until `target` lies wholly inside it; whether it does.
    bool scrollIntoView(QQuickItem* target, QQuickItem* flickable) const;
    // One turn of the wheel over the middle of `over`, by `angle` (120 a notch; negative turns move the
    // content up, towards what lies below), with `modifiers` held.
    // Returns once the flickable it turned (the nearest around `over`) has stopped moving.
    void wheel(QQuickItem* over, int angle, int modifiers = 0) const;
    // The window as a person sees it once nothing on it moves any more; at most `limitMs` is waited for
    // that, since a spinner never stops. Null when there is no window.
    QImage settledGrab(int limitMs = 3000) const;
    // Saves the settled window as <pictures>/e2e-<name>.png; false when it could not.
    bool picture(const QString& name) const;

private:
    bool isShown(QQuickItem* item) const;

    QPointer<QQuickWindow> window_;
    mutable quint64 lastTurnMs_ = 0;
    QDir pictures_;
};
