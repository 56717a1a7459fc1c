/*
 * Converts card keys, confirm plans, phases and whole cards into the strings, maps and lists that
 * QML reads, and parses keys and plans back. The two directions have to agree: keyText and
 * keyFromText on the prefixes, plan and planFrom on the map's keys and on -1 for no undo days.
 * livePhase builds on phase and swaps in a fuller plan, and content names its card through
 * keyText. No state is kept here; live values come from the action view model, which may be null.
 */
#include "viewmodels/CardValues.h"

#include "viewmodels/CardLines.h"
#include "viewmodels/SystemDataLayout.h"
#include "viewmodels/ActionViewModel.h"

namespace sorvaline::CardValues {

QString keyText(const CardKey& key)
{
    if (const CardGroup* group = key.groupValue())
        return QStringLiteral("group:") + rawValue(*group);
    // The dereference relies on a key without a group having a source.
    return QStringLiteral("source:") + rawValue(*key.sourceValue());
}

std::optional<CardKey> keyFromText(const QString& text)
{
    // Only the first colon separates, so a raw value may hold colons itself: "source:a:b" splits
    // into "source" and "a:b".
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    const QString kind = text.left(colon);
    const QString raw = text.mid(colon + 1);
    if (kind == QLatin1String("group")) {
        for (CardGroup group : allCardGroups) {
            if (rawValue(group) == raw)
                return CardKey::group(group);
        }
        // A known prefix with an unknown raw value gives no key rather than a default one.
        return std::nullopt;
    }
    if (kind == QLatin1String("source")) {
        if (const auto source = sourceIDFromRaw(raw))
            return CardKey::source(*source);
    }
    return std::nullopt;
}

QVariantMap plan(const ConfirmKind& kind)
{
    return {
        {QStringLiteral("kind"), kind.kind == ConfirmKind::Kind::hold ? QStringLiteral("hold") : QStringLiteral("regular")},
        {QStringLiteral("bytes"), qint64(kind.bytes)},
        {QStringLiteral("undoDays"), kind.undoDays.value_or(-1)},
    };
}

std::optional<ConfirmKind> planFrom(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    const QString kind = map.value(QStringLiteral("kind")).toString();
    // A missing or non-numeric byte count leaves this false. So does a value that is not a map,
    // since toMap then gives an empty one.
    bool ok = false;
    const qint64 bytes = map.value(QStringLiteral("bytes")).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    if (kind == QLatin1String("hold"))
        return ConfirmKind::hold(bytes);
    if (kind != QLatin1String("regular"))
        return std::nullopt;
    // A missing entry reads as -1, and a negative number means no undo, while 0 stays a real count
    // of days.
    const int days = map.value(QStringLiteral("undoDays"), -1).toInt();
    return ConfirmKind::regular(bytes, days >= 0 ? std::optional<int>(days) : std::nullopt);
}

namespace {

// Visitor with one overload per phase; std::visit does not compile if a phase of the variant has
// no match here.
struct PhaseFields {
    QVariantMap operator()(const CardPhase::Confirming& p) const
    {
        return {{QStringLiteral("kind"), QStringLiteral("confirming")}, {QStringLiteral("plan"), plan(p.plan)}};
    }
    QVariantMap operator()(const CardPhase::Cleaning& p) const
    {
        // The rest is clamped because done may pass total: 120 of 100 gives 0 to go, not -20.
        return {{QStringLiteral("kind"), QStringLiteral("cleaning")},
                {QStringLiteral("done"), qint64(p.done)},
                {QStringLiteral("total"), qint64(p.total)},
                {QStringLiteral("toGo"), qint64(std::max<std::int64_t>(0, p.total - p.done))}};
    }
    QVariantMap operator()(const CardPhase::Finished& p) const
    {
        return {{QStringLiteral("kind"), QStringLiteral("finished")},
                {QStringLiteral("lines"), finishedLines(p.finish, p.incomplete)},
                {QStringLiteral("undoable"), p.finish.canUndo()}};
    }
    QVariantMap operator()(const CardPhase::Failed& p) const
    {
        return {{QStringLiteral("kind"), QStringLiteral("failed")}, {QStringLiteral("message"), p.message}};
    }
    QVariantMap operator()(const CardPhase::Idle&) const { return {{QStringLiteral("kind"), QStringLiteral("idle")}}; }
    QVariantMap operator()(const CardPhase::Lifted&) const
    {
        return {{QStringLiteral("kind"), QStringLiteral("lifted")}};
    }
};

} // namespace

QVariantMap phase(const CardPhase& phase) { return std::visit(PhaseFields{}, phase.value); }

// Without a view model the card counts as idle. In the other phases the map is the same as the one
// phase builds.
QVariantMap livePhase(const CleanCardContent& content, const ActionViewModel* actions)
{
    const CardPhase current = actions ? actions->cardPhase(content.key) : CardPhase::idle();
    QVariantMap value = phase(current);
    if (const auto* confirming = current.get<CardPhase::Confirming>()) {
        // The card's own cleanable items are only the fallback: once the view model has a job for
        // this key, the job's items decide whether just snapshots are removed.
        std::vector<ScanItem> planned = cleanableItems(content.items, content.key);
        if (actions) {
            const auto job = actions->cardJobs().find(content.key);
            if (job != actions->cardJobs().end())
                planned = job->second.items;
        }
        QVariantMap confirmPlan = plan(confirming->plan);
        confirmPlan.insert(QStringLiteral("onlySnapshots"), onlyLocalSnapshots(planned));
        // insert replaces the plan that phase already stored under this key, so readers see one
        // plan with the extra field.
        value.insert(QStringLiteral("plan"), confirmPlan);
    }
    return value;
}

QString reminder(const CardKey& key, const ActionViewModel* actions)
{
    // A missing view model and a card without a reminder look the same to the caller: an empty
    // text.
    if (!actions)
        return {};
    const auto found = actions->cardBackupReminders().find(key);
    return found == actions->cardBackupReminders().end() ? QString() : found->second;
}

QVariantMap content(const CleanCardContent& content)
{
    QVariantList rows;
    for (const CardBucketRow& row : CardBucketRow::rowsForSplit(content.split)) {
        rows.append(QVariantMap{{QStringLiteral("part"), rawValue(row.part)},
                                {QStringLiteral("title"), row.title},
                                {QStringLiteral("bytes"), qint64(row.bytes)}});
    }
    QVariantList fractions;
    for (double fraction : splitFractions(content.split))
        fractions.append(fraction);
    // Null for a card keyed by a source, which then gets an empty group, section -1 and no item to
    // open.
    const CardGroup* group = content.key.groupValue();
    return {
        {QStringLiteral("key"), keyText(content.key)},
        {QStringLiteral("group"), group ? rawValue(*group) : QString()},
        {QStringLiteral("detailsSection"), group ? int(detailsSection(*group)) : -1},
        // System Data lists much besides a card's items: "Details" opens it at the first of their rows.
        {QStringLiteral("detailsItemID"), group && detailsSection(*group) == SidebarSection::systemData
                                              ? SystemDataLayout::firstRowOf(content.items).value_or(QString())
                                              : QString()},
        {QStringLiteral("title"), content.title},
        {QStringLiteral("bytes"), qint64(content.bytes)},
        {QStringLiteral("sizeUnknown"), content.sizeUnknown},
        {QStringLiteral("status"), content.status},
        {QStringLiteral("note"), content.note.value_or(QString())},
        {QStringLiteral("showsTrash"), content.showsTrash},
        {QStringLiteral("tone"), rawValue(content.tone)},
        {QStringLiteral("rows"), rows},
        {QStringLiteral("fractions"), fractions},
    };
}

} // namespace sorvaline::CardValues
