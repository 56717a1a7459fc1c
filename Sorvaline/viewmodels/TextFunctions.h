#pragma once
// The application's string table for QML ("Texts"): the English text is the key; numbers fill
// "%lld" and texts fill "%@", in order. Also the names of keyboard shortcuts as this desktop writes them.
#include <QObject>
#include <QVariant>

namespace sorvaline {

class TextFunctions : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE QString text(const QString& key, const QVariantList& arguments = {}) const;
    // A shortcut as QML gives it ("Ctrl+R", or a StandardKey) in this platform's key names ("Ctrl+R"
    // here, "⌘R" on macOS); empty for none.
    Q_INVOKABLE QString shortcutText(const QVariant& shortcut) const;
};

} // namespace sorvaline
