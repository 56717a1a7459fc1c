/*
 * Builds the texts and proportions a card shows from its split, phase and confirm kind. The
 * split's parts feed the rows, the bar fractions and the spoken label alike, so the three agree in
 * order and content. Spoken labels reuse the visible rows and finished lines instead of wording
 * their own.
 */
#include "viewmodels/CardLines.h"

#include "vocabulary/AppText.h"
#include "vocabulary/DisplayTexts.h"
#include "texts/Copy.h"
#include "texts/CopyActions.h"
#include "texts/CopyCommandLine.h"

#include <algorithm>

namespace sorvaline {

namespace {

// Names at most two users and counts the rest: four names A, B, C and D read "A, B +2".
QString inUseTitle(const std::vector<QString>& names)
{
    if (names.empty())
        return AppText::text(QStringLiteral("In use"));
    QString shown = names.size() == 1 ? names[0] : names[0] + QStringLiteral(", ") + names[1];
    if (names.size() > 2)
        shown = AppText::text(QStringLiteral("%@ +%lld"), {shown, qint64(names.size() - 2)});
    return AppText::text(QStringLiteral("In use · %@"), {shown});
}

QString rowTitle(SplitPart part, const BucketSplit& split)
{
    switch (part) {
    case SplitPart::safe: return Copy::bucketTitle(Bucket::safe);
    case SplitPart::comesBack: return Copy::bucketTitle(Bucket::comesBack);
    case SplitPart::yourCall: return Copy::bucketTitle(Bucket::yourCall);
    case SplitPart::needs: return Copy::bucketTitle(Bucket::needs);
    case SplitPart::inUse: return inUseTitle(split.inUseNames);
    }
    return {};
}

} // namespace

// Only the in-use row depends on more than its part, which is why the whole split is handed to
// rowTitle.
std::vector<CardBucketRow> CardBucketRow::rowsForSplit(const BucketSplit& split)
{
    std::vector<CardBucketRow> rows;
    for (const auto& [part, bytes] : split.parts())
        rows.push_back({part, rowTitle(part, split), bytes});
    return rows;
}

std::vector<double> splitFractions(const BucketSplit& split)
{
    const auto parts = split.parts();
    std::int64_t total = 0;
    for (const auto& part : parts)
        total += part.second;
    std::vector<double> fractions;
    // An empty list stands for nothing to draw and keeps the division below away from zero.
    if (total <= 0)
        return fractions;
    // Parts of 300 and 100 bytes give 0.75 and 0.25.
    for (const auto& part : parts)
        fractions.push_back(static_cast<double>(part.second) / static_cast<double>(total));
    return fractions;
}

// Commas join a title to its size and full stops separate the entries, so the card comes first and
// each row follows as its own sentence.
QString splitAccessibilityLabel(const QString& title, std::int64_t bytes, const BucketSplit& split)
{
    QStringList texts{title + QStringLiteral(", ") + formatByteCount(bytes)};
    for (const CardBucketRow& row : CardBucketRow::rowsForSplit(split))
        texts << row.title + QStringLiteral(", ") + formatByteCount(row.bytes);
    return texts.join(QStringLiteral(". "));
}

// A failed or finished card reads its outcome in place of the sizes; all other phases, busy ones
// included, read the split.
QString cardAccessibilityLabel(const CleanCardContent& content, const CardPhase& phase)
{
    if (const auto* failed = phase.get<CardPhase::Failed>())
        return QStringList{content.title, failed->message}.join(QStringLiteral(". "));
    if (const auto* finished = phase.get<CardPhase::Finished>())
        return (QStringList{content.title} + finishedLines(finished->finish, finished->incomplete))
            .join(QStringLiteral(". "));
    return splitAccessibilityLabel(content.title, content.bytes, content.split);
}

QStringList finishedLines(const Finish& finish, bool incomplete)
{
    QStringList lines;
    // The two tests exclude one kind each, so a mixed finish passes both and gets both lines,
    // while a pure one gets just its own.
    if (finish.kind != Finish::Kind::quarantined)
        lines << Copy::cleanedRegenerable();
    if (finish.kind != Finish::Kind::cleaned)
        lines << Copy::quarantineSpaceReturns();
    if (incomplete)
        lines << Copy::partlyRemoved();
    return lines;
}

bool onlyLocalSnapshots(const std::vector<ScanItem>& items)
{
    // all_of is true for an empty list, so emptiness is tested first; otherwise a card without
    // items would get the snapshot wording.
    return !items.empty() && std::ranges::all_of(items, [](const ScanItem& item) { return item.isLocalSnapshot(); });
}

QStringList backLines(const ConfirmKind& kind, bool onlySnapshots)
{
    // A hold confirmation always ends with the line that nothing can be undone; only its first
    // line depends on the snapshots.
    if (kind.kind == ConfirmKind::Kind::hold) {
        const QString notUndoable =
            AppText::text(QStringLiteral("This action does not go through Quarantine and cannot be undone."));
        // Only snapshot removal goes through the administrator prompt.
        if (onlySnapshots)
            return {AppText::text(QStringLiteral("Removing a snapshot asks for your administrator password each time.")),
                    notUndoable};
        return {Copy::removesFromFolders(), notUndoable};
    }
    // Undo days decide the second line: with them the files go to Quarantine, without them the
    // text says the app rebuilds them.
    return {Copy::removesFromFolders(), kind.undoDays ? Copy::movedToQuarantineForDays() : Copy::rebuiltByApp()};
}

SidebarSection detailsSection(CardGroup group)
{
    switch (group) {
    // Two groups have a section of their own; every other group shares systemData.
    case CardGroup::appsAndAI: return SidebarSection::aiApps;
    case CardGroup::developerTools: return SidebarSection::developerAgents;
    default: return SidebarSection::systemData;
    }
}

} // namespace sorvaline
