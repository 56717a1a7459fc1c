#pragma once
// The words of a cleanup card beyond its title: the split's rows, what a finished card reports, the
// section its Details link opens and what assistive technologies read for the whole card.
#include "viewmodels/BucketSplit.h"
#include "viewmodels/CleanCardContent.h"
#include "vocabulary/SidebarSection.h"
#include "viewmodels/CardPhase.h"
#include "viewmodels/ConfirmKind.h"
#include "viewmodels/Finish.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace sorvaline {

struct CardBucketRow {
    SplitPart part = SplitPart::safe;
    QString title;
    std::int64_t bytes = 0;

    static std::vector<CardBucketRow> rowsForSplit(const BucketSplit& split);

    bool operator==(const CardBucketRow&) const = default;
};

// One fraction of the whole per part that holds bytes, in part order.
std::vector<double> splitFractions(const BucketSplit& split);
QString splitAccessibilityLabel(const QString& title, std::int64_t bytes, const BucketSplit& split);
QString cardAccessibilityLabel(const CleanCardContent& content, const CardPhase& phase);

QStringList finishedLines(const Finish& finish, bool incomplete);

// Every item is a local snapshot, whose removal asks for the administrator password.
bool onlyLocalSnapshots(const std::vector<ScanItem>& items);
// What the confirm side says will happen to the files: [first, second].
QStringList backLines(const ConfirmKind& kind, bool onlySnapshots);

SidebarSection detailsSection(CardGroup group);

} // namespace sorvaline
