#pragma once
// What one cleanup card shows: its title, size, lines, trash control, tone and split, built from the
// scan report's card summaries.
#include "viewmodels/BucketSplit.h"
#include "model/Bucket.h"
#include "model/ScanItem.h"
#include "model/ScanReport.h"
#include "system/AccountingResult.h"
#include "viewmodels/CardGroup.h"
#include "viewmodels/CardKey.h"
#include "viewmodels/CardSummary.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace sorvaline {

QString cardGroupTitle(CardGroup group);

struct CleanCardContent {
    CardKey key;
    QString title;
    std::int64_t bytes = 0;
    bool sizeUnknown = false;
    QString status;
    std::optional<QString> note;
    bool showsTrash = false;
    Bucket tone = Bucket::safe;
    BucketSplit split;
    std::vector<ScanItem> items;

    // One card per group with items, in group order.
    static std::vector<CleanCardContent> overviewCards(const ScanReport& report,
                                                       const std::vector<std::filesystem::path>& yourFilesRoots,
                                                       const std::optional<AccountingResult>& accounting);
    static CleanCardContent fromSummary(const CardSummary& summary, const std::vector<ScanItem>& items,
                                        const std::optional<AccountingResult>& accounting);

    // The bucket the card's cleanup mostly frees: safe or comesBack.
    static Bucket dominantTone(const CardSummary& summary);

    bool operator==(const CleanCardContent&) const = default;
};

} // namespace sorvaline
