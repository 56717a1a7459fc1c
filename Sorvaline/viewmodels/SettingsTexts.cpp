/*
 * Turns sources, sizes, hours and counts into texts and lists that QML can read, and passes copied
 * text to the system clipboard. It keeps no state of its own. The two command methods share one
 * way of measuring text and one width, so positions in the wrapped text mean the same to both.
 */
#include "viewmodels/SettingsTexts.h"

#include "viewmodels/CommandLines.h"

#include "services/SupportMail.h"
#include "services/linux/SystemClipboard.h"
#include "vocabulary/AppText.h"
#include "vocabulary/CleanupRuleTexts.h"
#include "vocabulary/DisplayTexts.h"
#include "viewmodels/SettingsViewModel.h"

#include <QTextLayout>
#include <QVariantMap>

namespace sorvaline {

namespace {

// Picker order, in decimal bytes; zero stands for no lower limit and gets a label of its own.
constexpr qint64 sizeChoiceBytes[] = {0, 100'000'000, 500'000'000, 1'000'000'000, 5'000'000'000, 10'000'000'000};

} // namespace

QVariantList SettingsTexts::offerableSources(bool developerMode) const
{
    QVariantList result;
    for (const SourceID source : CleanupRuleTexts::offerableSources(developerMode))
        result.append(QVariantMap{{QStringLiteral("id"), rawValue(source)}, {QStringLiteral("title"), title(source)}});
    return result;
}

QVariantList SettingsTexts::sizeChoices() const
{
    QVariantList result;
    for (const qint64 bytes : sizeChoiceBytes) {
        const QString label = bytes == 0 ? AppText::text(QStringLiteral("Any size")) : formatByteCount(bytes);
        // The size is passed as a double, the number type of QML; a double holds each of these
        // values exactly.
        result.append(QVariantMap{{QStringLiteral("bytes"), double(bytes)}, {QStringLiteral("label"), label}});
    }
    return result;
}

QString SettingsTexts::hourLabel(int hour) const
{
    // Two digits with a leading zero, so 7 becomes "07:00".
    return QString::asprintf("%02d:00", hour);
}

QString SettingsTexts::dayCount(int days) const
{
    return AppText::text(QStringLiteral("%lld days"), {qint64(days)});
}

QString SettingsTexts::featureNote() const
{
    return AppText::text(QStringLiteral("Tell us what would make %@ more useful."), {SettingsViewModel::appDisplayName()});
}

QString SettingsTexts::supportFootnote() const
{
    return AppText::text(QStringLiteral("Your email app opens with your Mac’s version details filled in. You see "
                                        "everything before it is sent. Replies come from %@."),
                         {SupportMailer::supportAddress});
}

void SettingsTexts::copyToClipboard(const QString& text) const
{
    SystemClipboard().setString(text);
}

void SettingsTexts::putInSelection(const QString& text) const
{
    SystemClipboard().setSelectionString(text);
}

namespace {

CommandLines::Measure measureIn(const QFont& font)
{
    // The font is captured by value, because the returned function outlives this call's reference
    // to it.
    return [font](QStringView run) {
        // Measured as Qt Quick lays text out: with design metrics, on one unbounded line.
        QTextLayout layout(run.toString(), font);
        QTextOption option;
        option.setUseDesignMetrics(true);
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // The line takes the whole run, so the width read below covers all of its characters.
        line.setNumColumns(int(run.size()));
        layout.endLayout();
        return line.naturalTextWidth();
    };
}

// A pixel to spare, so rounding in the layout never breaks a line that was measured to fit.
double roomIn(double width)
{
    return width - 1;
}

} // namespace

QString SettingsTexts::wrappedCommand(const QString& text, const QFont& font, double width) const
{
    return CommandLines::wrapped(text, roomIn(width), measureIn(font));
}

QString SettingsTexts::commandBetween(const QString& text, const QFont& font, double width, int start, int end) const
{
    // Width and measure must match those of wrappedCommand, since start and end count positions in
    // the text wrapped there.
    return CommandLines::textBetween(text, roomIn(width), measureIn(font), start, end);
}

} // namespace sorvaline
