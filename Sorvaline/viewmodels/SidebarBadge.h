#pragma once
// The figure and bar a sidebar row shows beside its title, the row's spoken label and the footer's
// status line.
#include "viewmodels/BucketSplit.h"
#include "model/ScanReport.h"
#include "vocabulary/SidebarSection.h"
#include "system/AccountingResult.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace sorvaline {

struct SidebarBadge {
    struct Items {
        BucketSplit split;
        bool operator==(const Items&) const = default;
    };
    struct Accounting {
        AccountingResult result;
        bool operator==(const Accounting&) const = default;
    };
    struct Bytes {
        std::int64_t bytes = 0;
        bool operator==(const Bytes&) const = default;
    };
    std::variant<Items, Accounting, Bytes> value;

    bool operator==(const SidebarBadge&) const = default;

    std::int64_t figure() const;
    // Safe plus comes-back bytes; none for a byte count.
    std::optional<std::int64_t> cleanableBytes() const;

    static std::optional<SidebarBadge> forSection(SidebarSection section, const std::optional<ScanReport>& report,
                                                  const std::optional<AccountingResult>& result,
                                                  std::int64_t quarantineBytes, bool developerMode);
    // The merged split of the section's tool cards; none when it holds no byte.
    static std::optional<SidebarBadge> itemsBadge(const ScanReport& report, SidebarSection section, bool developerMode);
};

QString sidebarRowSymbol(SidebarSection section);
QString sidebarRowAccessibilityText(SidebarSection section, const std::optional<SidebarBadge>& badge);

struct SidebarStatus {
    QString text;
    bool isNeutral = true;
    bool operator==(const SidebarStatus&) const = default;
};
SidebarStatus sidebarStatusLine(const std::optional<ScanReport>& report, bool isScanning, const QDateTime& now);
// "now", "5 min. ago", "yesterday": the locale's short relative wording, named where it has names.
QString shortRelativeTime(const QDateTime& date, const QDateTime& now);

} // namespace sorvaline
