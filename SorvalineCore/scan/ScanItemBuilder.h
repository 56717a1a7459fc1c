#pragma once
// The one way a scan source assembles a ScanItem: identity first, then what was measured, the action
// and its explanation; a lock reason, when one is given, locks the item whatever safety was chosen.
#include "model/ScanItem.h"
#include "system/DirectoryStats.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace sorvaline {

class ScanItemBuilder {
public:
    ScanItemBuilder(SourceID source, QString id, QString title)
    {
        item_.source = source;
        item_.id = std::move(id);
        item_.title = std::move(title);
    }

    ScanItemBuilder& urls(std::vector<std::filesystem::path> urls)
    {
        item_.urls = std::move(urls);
        return *this;
    }
    // The measured size, and the newest change as the last touch.
    ScanItemBuilder& measured(const DirectoryStats& stats)
    {
        item_.size = stats.allocatedBytes;
        item_.lastTouched = stats.newestModification;
        return *this;
    }
    ScanItemBuilder& size(std::int64_t bytes)
    {
        item_.size = bytes;
        return *this;
    }
    ScanItemBuilder& lastTouched(std::optional<QDateTime> date)
    {
        item_.lastTouched = std::move(date);
        return *this;
    }
    ScanItemBuilder& safety(SafetyLevel safety)
    {
        item_.safety = safety;
        return *this;
    }
    ScanItemBuilder& action(ActionKind action, bool irreversible = false)
    {
        item_.action = std::move(action);
        item_.irreversible = irreversible;
        return *this;
    }
    ScanItemBuilder& explanation(Explanation explanation)
    {
        item_.explanation = std::move(explanation);
        return *this;
    }
    // What the item is and what removing it means, without a note.
    ScanItemBuilder& explanation(QString what, QString ifRemoved)
    {
        item_.explanation = Explanation{std::move(what), std::move(ifRemoved), std::nullopt};
        return *this;
    }
    // Items that are different ways of cleaning the same thing share a group.
    ScanItemBuilder& alternativeGroup(QString group)
    {
        item_.alternativeGroup = std::move(group);
        return *this;
    }
    // With a reason the item is locked and shows why; without one nothing changes.
    ScanItemBuilder& lockedBecause(std::optional<QString> reason)
    {
        if (reason)
            item_.lockReason = std::move(reason);
        return *this;
    }

    // Moves the item out: the builder is done with once built.
    ScanItem build()
    {
        if (item_.lockReason)
            item_.safety = SafetyLevel::locked;
        return std::move(item_);
    }

private:
    ScanItem item_;
};

} // namespace sorvaline
