#pragma once
// Which scan items an overview card stands for, what it counts and what its trash button may clean.
#include "model/ScanItem.h"
#include "model/ScanReport.h"
#include "viewmodels/CardGroup.h"
#include "viewmodels/CardKey.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace sorvaline {

// Sizes with each alternative group counted once, by its largest member.
std::int64_t countedBytes(const std::vector<ScanItem>& items);

// Path components for prefix tests: /private/{var,tmp,etc} folded, NFC, lowercased.
QStringList comparablePathComponents(const std::filesystem::path& url);
bool isUnderYourFiles(const ScanItem& item, const std::vector<std::filesystem::path>& roots);

// What the trash button of the card would clean, in order.
std::vector<ScanItem> cleanableItems(const std::vector<ScanItem>& items, const CardKey& key);

struct CardSummary {
    CardGroup group = CardGroup::appCaches;
    std::int64_t totalBytes = 0;
    std::vector<ScanItem> counted;
    std::int64_t cleanableBytes = 0;
    std::vector<ScanItem> cleanable;
    std::optional<QString> lockNote;
    bool partlyInYourFiles = false;

    static CardSummary build(CardGroup group, const std::vector<ScanItem>& items,
                             const std::vector<std::filesystem::path>& roots);
    // One summary per group that has items, in group order.
    static std::vector<CardSummary> forReport(const ScanReport& report, const std::vector<std::filesystem::path>& roots);

    bool operator==(const CardSummary&) const = default;
};

} // namespace sorvaline
