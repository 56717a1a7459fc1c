#pragma once
// Whether the window shows where the keys are, and whether Alt is held, read from every input event the
// application takes in: a focus ring is earned by the keys alone, as on the desktops, and the menu
// titles' letters for Alt show only while Alt is down, however the window's items pass the events around.
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace sorvaline {

class InputWatch : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(InputWatch)
    QML_SINGLETON
    // The keys' place shows: a key was pressed since the last press of a pointer, or the program showed
    // it (`showFocus`). A modifier alone and the keys that steer an open menu leave it as it was.
    Q_PROPERTY(bool byKeys READ byKeys NOTIFY byKeysChanged)
    // Alt is down: pressed, and no input since came without it, and the window kept the keyboard.
    Q_PROPERTY(bool altHeld READ altHeld NOTIFY altHeldChanged)
    // A menu has the keys; the window's menu bar says so.
    Q_PROPERTY(bool menuOpen READ menuOpen WRITE setMenuOpen NOTIFY menuOpenChanged)

public:
    explicit InputWatch(QObject* parent = nullptr);

    bool byKeys() const { return byKeys_; }
    bool altHeld() const { return altHeld_; }
    bool menuOpen() const { return menuOpen_; }
    void setMenuOpen(bool open);

    // The program put the keys where the user must see them (a sheet opening on its cancel button).
    Q_INVOKABLE void showFocus() { setByKeys(true); }

Q_SIGNALS:
    void byKeysChanged();
    void altHeldChanged();
    void menuOpenChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setByKeys(bool byKeys);
    void setAltHeld(bool held);

    bool byKeys_ = false;
    bool altHeld_ = false;
    bool menuOpen_ = false;
};

} // namespace sorvaline
