/*
 * Joins the scan and action view models into the properties and cards of the overview page.
 * Signals from either side lead to rebuildCards, which computes the whole list anew and leaves it
 * to OverviewCardsModel to find the differences. Phase changes pass through the flight tracker
 * first. Card actions come back as text keys, are parsed, and go on to the action view model. Both
 * view models are held by QPointer and may be absent, so the getters fall back to empty or zero
 * values.
 */
#include "viewmodels/OverviewModel.h"

#include "model/Bucket.h"
#include "viewmodels/CardLines.h"
#include "viewmodels/CardValues.h"
#include "viewmodels/CleanCardContent.h"
#include "vocabulary/AppText.h"
#include "texts/IcuLocale.h"

#include <QLocale>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace sorvaline {

namespace {

// The abbreviated date and short time of the user's locale.
QString scanTimeText(const QDateTime& at)
{
    const icu::Locale locale(icuLocaleName(QLocale()).c_str());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale));
    // ICU returns null when it cannot create the format; Qt's short format then takes its place.
    if (!format)
        return QLocale().toString(at, QLocale::ShortFormat);
    icu::UnicodeString out;
    // UDate counts milliseconds since the epoch, the same unit Qt gives, so no scaling is needed.
    format->format(static_cast<UDate>(at.toMSecsSinceEpoch()), out);
    // ICU and Qt both hold UTF-16, so the buffer is read directly; QString copies it before out
    // goes away.
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

} // namespace

OverviewModel::OverviewModel(QObject* parent)
    : OverviewModel(FlightTracker::Timing{}, parent)
{
}

OverviewModel::OverviewModel(FlightTracker::Timing timing, QObject* parent)
    : QObject(parent)
    , cards_(this)
    , tracker_(timing, this)
{
    connect(&tracker_, &FlightTracker::flightChanged, this, &OverviewModel::flightChanged);
}

void OverviewModel::setScan(QObject* scan)
{
    // An object of another class casts to null, so passing one detaches the current scan.
    ScanViewModel* next = qobject_cast<ScanViewModel*>(scan);
    if (next == scan_)
        return;
    scan_ = next;
    // Links move to the new scan before anything is announced. The report, figures and cards are
    // then all refreshed at once, since the new scan may already hold results and would send no
    // signal for them.
    connectScan();
    Q_EMIT scanChanged();
    Q_EMIT reportChanged();
    Q_EMIT figuresChanged();
    rebuildCards();
}

void OverviewModel::setActions(QObject* actions)
{
    ActionViewModel* next = qobject_cast<ActionViewModel*>(actions);
    if (next == actions_)
        return;
    actions_ = next;
    // A page that opens on finished cards starts no flight for them.
    lastPhases_ = actions_ ? actions_->cardPhases() : std::map<CardKey, CardPhase>{};
    connectActions();
    Q_EMIT actionsChanged();
    rebuildCards();
}

void OverviewModel::setReduceMotion(bool on)
{
    if (reduceMotion_ == on)
        return;
    reduceMotion_ = on;
    Q_EMIT reduceMotionChanged();
}

void OverviewModel::connectScan()
{
    // Without this, a replaced scan that is still alive would go on triggering rebuilds.
    for (const auto& link : scanLinks_)
        disconnect(link);
    scanLinks_.clear();
    if (!scan_)
        return;
    // Also used for the scanning state, because isScanning notifies through reportChanged and the
    // footnotes depend on it.
    const auto report = [this] {
        Q_EMIT reportChanged();
        rebuildCards();
    };
    // For changes that alter the hero's numbers but not the cards.
    const auto figures = [this] { Q_EMIT figuresChanged(); };
    AccountingViewModel* accounting = &scan_->accounting();
    scanLinks_ = {
        connect(scan_, &ScanViewModel::reportChanged, this, report),
        connect(scan_, &ScanViewModel::isScanningChanged, this, report),
        connect(scan_, &ScanViewModel::yourFilesRootsChanged, this, &OverviewModel::rebuildCards),
        connect(scan_, &ScanViewModel::diskSpaceChanged, this, figures),
        connect(accounting, &AccountingViewModel::resultChanged, this,
                [this] {
                    // The accounting result feeds both the figures and overviewCards, so both are
                    // refreshed.
                    Q_EMIT figuresChanged();
                    rebuildCards();
                }),
        connect(accounting, &AccountingViewModel::isMeasuringChanged, this, figures),
        connect(accounting, &AccountingViewModel::freedNowChanged, this, figures),
    };
}

void OverviewModel::connectActions()
{
    for (const auto& link : actionLinks_)
        disconnect(link);
    actionLinks_.clear();
    if (!actions_)
        return;
    actionLinks_ = {
        connect(actions_, &ActionViewModel::cardPhasesChanged, this, &OverviewModel::phasesChanged),
        connect(actions_, &ActionViewModel::cardBackupRemindersChanged, this, &OverviewModel::rebuildCards),
    };
}

void OverviewModel::phasesChanged()
{
    const std::map<CardKey, CardPhase> current = actions_->cardPhases();
    // The tracker needs the phases from before and after the change, so lastPhases_ is replaced
    // only afterwards. Reduced motion is read here at each change; switching it does not itself
    // touch the tracker.
    tracker_.phasesChanged(lastPhases_, current, reduceMotion_);
    lastPhases_ = current;
    rebuildCards();
}

void OverviewModel::rebuildCards()
{
    // Without a report the list is emptied, not left showing the cards of an earlier scan.
    if (!scan_ || !scan_->report()) {
        cards_.setCards({});
        return;
    }
    const std::optional<AccountingResult>& accounting = scan_->accounting().result();
    std::vector<OverviewCardsModel::Card> cards;
    for (const CleanCardContent& content :
         CleanCardContent::overviewCards(*scan_->report(), scan_->yourFilesRoots(), accounting)) {
        // With no action view model, each card counts as idle and is not raised.
        const CardPhase phase = actions_ ? actions_->cardPhase(content.key) : CardPhase::idle();
        OverviewCardsModel::Card card;
        card.key = CardValues::keyText(content.key);
        card.content = CardValues::content(content);
        card.phase = CardValues::livePhase(content, actions_);
        card.reminder = CardValues::reminder(content.key, actions_);
        card.raised = phase.isBusy();
        card.label = cardAccessibilityLabel(content, phase);
        cards.push_back(std::move(card));
    }
    cards_.setCards(std::move(cards));
}

bool OverviewModel::hasReport() const { return scan_ && scan_->report().has_value(); }
bool OverviewModel::isScanning() const { return scan_ && scan_->isScanning(); }

QStringList OverviewModel::footnoteLines() const
{
    // Gives no lines during a scan, even while an earlier report is still held.
    if (!hasReport() || scan_->isScanning())
        return {};
    QStringList lines;
    if (scan_->report()->wasInterrupted)
        lines << AppText::text(QStringLiteral("The scan stopped before every source finished."));
    lines << AppText::text(QStringLiteral("Last scan: %@"), {scanTimeText(scan_->report()->finishedAt)});
    return lines;
}

bool OverviewModel::hasResult() const { return scan_ && scan_->accounting().result().has_value(); }

// QML numbers are doubles, which hold whole byte counts exactly up to 2^53.
double OverviewModel::systemData() const
{
    return hasResult() ? static_cast<double>(scan_->accounting().result()->systemData) : 0;
}

bool OverviewModel::hasFree() const { return hasResult() || (scan_ && scan_->diskSpace().has_value()); }

double OverviewModel::free() const
{
    // The accounting figure wins; the disk space reading serves only until there is a result. If
    // neither exists the value is 0, and hasFree tells that apart from a disk that is really full.
    if (hasResult())
        return static_cast<double>(scan_->accounting().result()->free);
    if (scan_ && scan_->diskSpace())
        return static_cast<double>(scan_->diskSpace()->availableForImportantUsage);
    return 0;
}

bool OverviewModel::isMeasuring() const { return scan_ && scan_->accounting().isMeasuring(); }
double OverviewModel::freedNow() const { return scan_ ? static_cast<double>(scan_->accounting().freedNow()) : 0; }

QVariantMap OverviewModel::accounting() const
{
    if (!hasResult())
        return {};
    const AccountingResult& result = *scan_->accounting().result();
    QVariantMap buckets;
    // Keyed by the bucket's raw value; a bucket missing from the result gets no entry here.
    for (const auto& [bucket, bytes] : result.buckets)
        buckets.insert(rawValue(bucket), qint64(bytes));
    return {{QStringLiteral("buckets"), buckets}, {QStringLiteral("quarantine"), qint64(result.quarantine)}};
}

QString OverviewModel::flightKey() const
{
    return hasFlight() ? CardValues::keyText(tracker_.flight()->flight.key) : QString();
}

double OverviewModel::flightBytes() const
{
    return hasFlight() ? static_cast<double>(tracker_.flight()->flight.bytes) : 0;
}

// Looks the card up in a freshly computed list, so the items come from the current report and not
// from what the page last drew. A key that parses but matches no current card starts nothing.
void OverviewModel::trash(const QString& key)
{
    const auto cardKey = CardValues::keyFromText(key);
    if (!cardKey || !actions_ || !scan_ || !scan_->report())
        return;
    // Every item of the card's group, not only the cleanable ones: the view model picks those.
    for (const CleanCardContent& content :
         CleanCardContent::overviewCards(*scan_->report(), scan_->yourFilesRoots(), scan_->accounting().result())) {
        if (content.key == *cardKey) {
            actions_->startTrashCard(*cardKey, content.items);
            return;
        }
    }
}

void OverviewModel::confirm(const QString& key, const QVariant& plan)
{
    // Key and plan are both parsed before use; if either is unreadable, nothing is confirmed.
    const auto cardKey = CardValues::keyFromText(key);
    const auto kind = CardValues::planFrom(plan);
    if (!cardKey || !kind || !actions_)
        return;
    actions_->startConfirmCard(*cardKey, *kind);
}

void OverviewModel::cancel(const QString& key)
{
    // Needs no report, unlike trash, because the key alone is handed on.
    if (const auto cardKey = CardValues::keyFromText(key); cardKey && actions_)
        actions_->cancelCard(*cardKey);
}

void OverviewModel::undo(const QString& key)
{
    if (const auto cardKey = CardValues::keyFromText(key); cardKey && actions_)
        actions_->startUndoCard(*cardKey);
}

} // namespace sorvaline
