#pragma once
// What the settings rows show beyond the view model: the sources a rule may name, the size and hour
// choices, the day counts, and the copy action.
#include <QFont>
#include <QObject>
#include <QVariant>

namespace sorvaline {

class SettingsTexts : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // [{id, title}] in display order.
    Q_INVOKABLE QVariantList offerableSources(bool developerMode) const;
    // [{bytes, label}] in picker order.
    Q_INVOKABLE QVariantList sizeChoices() const;
    Q_INVOKABLE QString hourLabel(int hour) const;
    Q_INVOKABLE QString dayCount(int days) const;
    Q_INVOKABLE QString featureNote() const;
    Q_INVOKABLE QString supportFootnote() const;
    // Replaces whatever the clipboard held with the text alone.
    Q_INVOKABLE void copyToClipboard(const QString& text) const;
    // Replaces the desktop's primary selection (middle-click paste), where it has one.
    Q_INVOKABLE void putInSelection(const QString& text) const;
    // The text as a box `width` wide shows it in that font: wrapped between the words of a command, and
    // inside a word only where the word alone is wider than the box.
    Q_INVOKABLE QString wrappedCommand(const QString& text, const QFont& font, double width) const;
    // The command's own characters that the same box shows from `start` to `end` of its wrapped form.
    Q_INVOKABLE QString commandBetween(const QString& text, const QFont& font, double width, int start, int end) const;
};

} // namespace sorvaline
