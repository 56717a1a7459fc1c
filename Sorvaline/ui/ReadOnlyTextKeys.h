#pragma once
// Leaves a read-only text only the keys it has a use for. Qt's text edit claims every shortcut while it
// has the keys, editable or not, so the window's menu commands, F10 and Alt's letters went dead once a
// text was clicked into; with this, it keeps its copy and select-all and lets every other key pass.
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace sorvaline {

class ReadOnlyTextKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* text READ text WRITE setText NOTIFY textChanged)

public:
    explicit ReadOnlyTextKeys(QObject* parent = nullptr) : QObject(parent) {}

    QQuickItem* text() const { return text_; }
    void setText(QQuickItem* text);

Q_SIGNALS:
    void textChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QQuickItem> text_;
};

} // namespace sorvaline
