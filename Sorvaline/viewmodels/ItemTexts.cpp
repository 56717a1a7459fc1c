/*
 * Turns scan items and a pending confirmation into flat maps of ready-made text and flags that QML
 * can bind to without knowing the C++ types. describe() is the core: it unpacks one item, works
 * out its bucket and restart note, and fills the map with help from the path, date and size
 * helpers. confirmRequest() reads the request held by an action view model and sends its two item
 * lists through describe(), so rows in the sheet carry the same keys as rows on a page. No state
 * is kept between calls; the clock is read afresh for each item described.
 */
#include "viewmodels/ItemTexts.h"

#include "viewmodels/BucketSplit.h"
#include "viewmodels/ScanItemList.h"
#include "vocabulary/AppText.h"
#include "vocabulary/DisplayTexts.h"
#include "vocabulary/RelativeDateText.h"
#include "viewmodels/ActionViewModel.h"
#include "viewmodels/ApplyMessages.h"
#include "vocabulary/ItemSelection.h"
#include "viewmodels/ToolCardsPage.h"

#include <QDir>

#include <algorithm>

namespace sorvaline {

namespace {

// Shortens paths under the home directory to a leading tilde. With home /Users/ann,
// /Users/ann/Library becomes ~/Library.
QString abbreviatedPath(const std::filesystem::path& path)
{
    const QString text = QString::fromStdString(path.string());
    const QString home = QDir::homePath();
    if (text == home)
        return QStringLiteral("~");
    // The slash is part of the test so that a sibling sharing the prefix is not cut: with home
    // /Users/ann, /Users/annex/data stays whole.
    if (text.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + text.mid(home.size());
    return text;
}

QString pathText(const ScanItem& item)
{
    if (item.urls.empty())
        return {};
    const QString first = abbreviatedPath(item.urls.front());
    if (item.urls.size() == 1)
        return first;
    // The count leaves out the path already named, so three urls read as the first path "and 2
    // more".
    return AppText::text(QStringLiteral("%@ and %lld more"), {first, qint64(item.urls.size() - 1)});
}

// A file dated after the clock (a clock set back, a copy from another machine) was not used in the future:
// it reads as used now.
QString lastUsedText(const ScanItem& item, const QDateTime& now)
{
    if (!item.lastTouched)
        return {};
    return AppText::text(QStringLiteral("Last used %@"), {relativeDateText(std::min(*item.lastTouched, now), now)});
}

QString sizeText(const ScanItem& item) { return isOfUnknownSize(item) ? sizeUnknownText() : formatByteCount(item.size); }

QVariantList describeAll(const ItemTexts& texts, const std::vector<ScanItem>& items)
{
    QVariantList list;
    for (const ScanItem& item : items)
        list.append(texts.describe(QVariant::fromValue(item)));
    return list;
}

} // namespace

QVariantMap ItemTexts::describe(const QVariant& value) const
{
    // Checked before unpacking, because value() on a variant of another type would yield a
    // default-built item and so a row of blanks instead of an empty map.
    if (!value.canConvert<ScanItem>())
        return {};
    const ScanItem item = value.value<ScanItem>();
    const bool showOnly = item.action.is<ActionKind::ShowOnly>();
    const std::optional<SplitPart> part = splitPartForItem(item);
    QString accessibleTitle = item.title;
    // Added under the same condition as showsBucketTag below, so a screen reader hears the bucket
    // exactly when the tag is drawn.
    if (!showOnly && part)
        accessibleTitle += QStringLiteral(", ") + splitPartTitle(*part);
    const std::optional<QString> note = simulatorRestartNote({item});
    // Optional fields are flattened to empty strings, and the has... flags let QML tell a missing
    // lock reason or regain text from an empty one. A show-only item that falls in a bucket still
    // gets splitPart and stripeColor, although its tag is off. The colour is padded to six hex
    // digits, so 255 becomes "#0000ff" and not "#ff".
    return {
        {QStringLiteral("id"), item.id},
        {QStringLiteral("title"), item.title},
        {QStringLiteral("accessibleTitle"), accessibleTitle},
        {QStringLiteral("symbol"), symbolName(item.source)},
        {QStringLiteral("pathText"), pathText(item)},
        {QStringLiteral("lastUsedText"), lastUsedText(item, QDateTime::currentDateTimeUtc())},
        {QStringLiteral("sizeText"), sizeText(item)},
        {QStringLiteral("actionable"), isActionable(item)},
        {QStringLiteral("leadingSymbol"), showOnly ? QStringLiteral("info.circle") : QStringLiteral("lock")},
        {QStringLiteral("splitPart"), part ? rawValue(*part) : QString()},
        {QStringLiteral("stripeColor"), part ? QStringLiteral("#%1").arg(splitPartColour(*part), 6, 16, QLatin1Char('0')) : QString()},
        {QStringLiteral("showsBucketTag"), !showOnly && part.has_value()},
        {QStringLiteral("showsBadge"), item.irreversible && !showOnly && item.safety != SafetyLevel::locked},
        {QStringLiteral("lockReason"), item.lockReason.value_or(QString())},
        {QStringLiteral("hasLockReason"), item.lockReason.has_value()},
        {QStringLiteral("simulatorNote"), note.value_or(QString())},
        {QStringLiteral("what"), item.explanation.what},
        {QStringLiteral("ifRemoved"), item.explanation.ifRemoved},
        {QStringLiteral("howToRegain"), item.explanation.howToRegain.value_or(QString())},
        {QStringLiteral("hasHowToRegain"), item.explanation.howToRegain.has_value()},
    };
}

QVariantMap ItemTexts::confirmRequest(QObject* actions) const
{
    // The cast gives null both for a null pointer and for an object of another class, so either
    // one ends in the empty map.
    const auto* model = qobject_cast<ActionViewModel*>(actions);
    if (!model || !model->confirmRequest())
        return {};
    const ConfirmRequest& request = *model->confirmRequest();
    // The restart note here is worked out over all the request's items together, while describe()
    // asks about one item at a time.
    return {
        {QStringLiteral("id"), request.id},
        {QStringLiteral("title"), applySummaryText(request.items)},
        {QStringLiteral("items"), describeAll(*this, request.items)},
        {QStringLiteral("irreversible"), describeAll(*this, request.irreversible)},
        {QStringLiteral("backupReminder"), request.backupReminder.value_or(QString())},
        {QStringLiteral("simulatorNote"), simulatorRestartNote(request.items).value_or(QString())},
    };
}

} // namespace sorvaline
