#pragma once
// The steps every scan source shares: measuring an item's paths, turning catalogue rows into items,
// listing a folder, and the idle-time note.
#include "files/TreeWalker.h"
#include "model/ScanResult.h"
#include "model/SourceID.h"
#include "rules/RuleEntry.h"
#include "scan/ScanContext.h"
#include "sources/MeasurePath.h"
#include "system/AppActivity.h"
#include "system/ChildNames.h"
#include "system/DirectoryStats.h"
#include "system/ToolPlace.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <vector>

namespace sorvaline {

// Missing paths count nothing; permissionDenied only when every partial measurement was refused permission.
// A path whose status `known` gives is measured from that status instead of reading it again.
DirectoryStats measureItem(const std::vector<std::filesystem::path>& urls, const Measuring& measuring = {},
                           const KnownStatuses& known = {});

// One item per path each rule finds, locked where its application, its age or its unread files demand.
ScanResult makeRuleItems(const std::vector<RuleEntry>& entries, SourceID source, AppActivity& activity,
                         const ScanContext& context);

// A coding agent's folder, where `key`'s setting puts it or at `defaultFolder` in the home, with the
// catalogue's entries (named below the default folder) placed below it; none where the place is not
// trusted or the folder is missing.
struct AgentFolder {
    ToolPlace place;
    std::vector<RuleEntry> entries;
};
std::optional<AgentFolder> agentFolder(const ScanContext& context, const QString& key, const QString& defaultFolder,
                                       std::vector<RuleEntry> catalogue);

// What an item shown for its size only says: why it is locked, and the scan's error when some of it
// could not be read for another reason than permission.
struct SizeOnlyNote {
    QString lockReason;
    std::optional<QString> error;
};
SizeOnlyNote sizeOnlyNote(const DirectoryStats& stats);

// "Not used for N days." once at least `minimumDays` whole days have passed since `lastTouched`.
std::optional<QString> idleDaysNote(const std::optional<QDateTime>& lastTouched, const QDateTime& now,
                                    std::int64_t minimumDays);

} // namespace sorvaline
