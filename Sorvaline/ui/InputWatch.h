#pragma once
// What the user last steered by, and whether Alt is held, read from every input event the application
// takes in: a focus ring is earned by the keys alone, and the menu titles' letters for Alt show only
// while Alt is down, however the window's items pass the events around.
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace sorvaline {

class InputWatch : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(InputWatch)
    QML_SINGLETON
    // The last press came from the keyboard rather than a pointer; false until a key is pressed.
    Q_PROPERTY(bool byKeys READ byKeys NOTIFY byKeysChanged)
    // Alt is down: pressed, and no input since came without it.
    Q_PROPERTY(bool altHeld READ altHeld NOTIFY altHeldChanged)

public:
    explicit InputWatch(QObject* parent = nullptr);

    bool byKeys() const { return byKeys_; }
    bool altHeld() const { return altHeld_; }

Q_SIGNALS:
    void byKeysChanged();
    void altHeldChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setByKeys(bool byKeys);
    void setAltHeld(bool held);

    bool byKeys_ = false;
    bool altHeld_ = false;
};

} // namespace sorvaline
