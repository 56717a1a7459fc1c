#pragma once
// Deletes regenerable output directly, without quarantine, trusting nothing the scan saw: every path is
// checked again (pattern, identity, readability, disks, age, open files) before the first deletion, and
// each target is renamed exclusively to a hidden sibling, confirmed by identity, then deleted there.
#include "actions/ActionError.h"
#include "actions/QuarantineFileSystem.h"
#include "files/FileIdentity.h"
#include "files/RemovalLeftovers.h"
#include "system/TreeReader.h"
#include "model/ScanItem.h"
#include "model/RegenerablePattern.h"
#include "rules/RegenerableRoots.h"
#include "system/ProcessInspecting.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorvaline {

struct RemovalHooks {
    // Called with each target before its own checks and rename.
    std::function<void(const std::filesystem::path&)> beforeRename;
    // Never replaces an existing entry; 0 on success, otherwise the POSIX error number. Both locations
    // lie in the target's parent, held open.
    std::function<std::int32_t(const ItemLocation& source, const ItemLocation& destination)> rename;
    TreeReader reader;

    static RemovalHooks live();
};

struct RemovalTarget {
    std::filesystem::path url;
    std::filesystem::path parent; // where the hidden sibling is made
    FileIdentity identity;
    std::optional<FileIdentity> pinnedParent; // the emptied folder, for a contents-only pattern

    bool operator==(const RemovalTarget&) const = default;
};

struct RemovalFailure {
    bool removedAny = false;
    std::int64_t removedBytes = 0;
    ActionError reason; // reported when nothing of the item was removed

    bool operator==(const RemovalFailure&) const = default;
};

struct TreeTally {
    std::int64_t bytes = 0;
    std::int64_t entries = 0; // below the location, not counting it
    bool complete = true;

    bool operator==(const TreeTally&) const = default;
};

// The rename that never replaces an existing entry: the quarantine's exclusive move.
std::int32_t renameExclusive(const ItemLocation& source, const ItemLocation& destination);

// Allocated bytes and entry count of what is at the path; a path that is not there (ENOENT) is empty
// and complete, one that cannot be looked at is empty and incomplete.
TreeTally tallyTree(const std::filesystem::path& url, const TreeReader& reader);

class RegenerableRemoval {
public:
    RegenerableRemoval(RegenerableRoots roots, std::shared_ptr<const ProcessInspecting> processes,
                       std::function<QDateTime()> now, RemovalHooks hooks = RemovalHooks::live());

    // The removed bytes; `partiallyRemoved` once anything went, else the refusal of the failing step.
    std::expected<std::int64_t, ActionError> remove(const ScanItem& item, const RegenerablePattern& pattern) const;

    // Every check of every URL, before anything is touched.
    std::expected<std::vector<RemovalTarget>, ActionError> resolveTargets(const ScanItem& item,
                                                                          const RegenerablePattern& pattern) const;
    // The target's bytes, or none when it was already gone.
    std::expected<std::optional<std::int64_t>, RemovalFailure> removeTarget(const RemovalTarget& target) const;

    // The removal-leftover prefix and a new upper-case UUID: 56 characters.
    static std::string hiddenName();

private:
    // `scanned`: the entry the scan recorded for the URL, when it recorded its entries.
    std::expected<std::vector<RemovalTarget>, ActionError>
    targetsForURL(const std::filesystem::path& url, const RegenerablePattern& pattern,
                  const std::vector<std::optional<ScannedEntry>>& scanned) const;
    std::expected<SurveyResult, ActionError> checkedSurvey(const std::filesystem::path& url,
                                                           const FileIdentity& identity) const;
    RemovalFailure refuseSwapped(const RemovalTarget& target, const std::shared_ptr<const HeldFolder>& parent,
                                 const std::filesystem::path& destination) const;

    RegenerableRoots roots_;
    std::shared_ptr<const ProcessInspecting> processes_;
    std::function<QDateTime()> now_;
    RemovalHooks hooks_;
};

} // namespace sorvaline
