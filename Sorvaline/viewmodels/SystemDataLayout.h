#pragma once
// The sections of the System Data page, built afresh from the last scan report, the user's own folders
// and the disk accounting: one per bucket with something to show, the local snapshots, the quarantine.
#include "model/Bucket.h"
#include "model/NotShownReason.h"
#include "model/ScanItem.h"
#include "model/ScanReport.h"
#include "system/AccountingResult.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

namespace sorvaline {

struct SystemDataSection {
    struct Snapshots {
        bool operator==(const Snapshots&) const = default;
    };
    struct Quarantine {
        bool operator==(const Quarantine&) const = default;
    };
    using Kind = std::variant<Bucket, Snapshots, Quarantine>;

    Kind kind;
    std::vector<ScanItem> items;       // largest first
    std::vector<ScanItem> inYourFiles; // needs-bucket items in the user's own folders, largest first
    std::optional<std::int64_t> bytes; // none for the snapshots
    std::vector<NotShownReason> reasons;
    std::int64_t reserved = 0; // the file system's reserve, which the not-shown bytes hold

    bool operator==(const SystemDataSection&) const = default;

    static QString title(const Kind& kind);
    static QString summary(const Kind& kind);
};

struct SystemDataLayout {
    std::vector<SystemDataSection> sections;

    bool operator==(const SystemDataLayout&) const = default;

    static SystemDataLayout build(const std::optional<ScanReport>& report,
                                  const std::vector<std::filesystem::path>& yourFilesRoots,
                                  const std::optional<AccountingResult>& accounting);
    static SystemDataLayout ofItems(const std::vector<ScanItem>& items,
                                    const std::vector<std::filesystem::path>& yourFilesRoots,
                                    const std::optional<AccountingResult>& accounting);
    // Of the items, the one whose row the page lists first; none when it lists none of them.
    static std::optional<QString> firstRowOf(const std::vector<ScanItem>& items);
    static std::optional<SystemDataSection> bucketSection(Bucket bucket, const std::vector<ScanItem>& items,
                                                          const std::vector<std::filesystem::path>& yourFilesRoots,
                                                          const std::optional<AccountingResult>& accounting);
    // Stable: equal sizes keep their order.
    static std::vector<ScanItem> sortedBySize(std::vector<ScanItem> items);
    // What the page's rows may select: the actionable items of the cleanable sections and the snapshots.
    static std::vector<ScanItem> actionableItems(const std::vector<SystemDataSection>& sections);
};

} // namespace sorvaline
