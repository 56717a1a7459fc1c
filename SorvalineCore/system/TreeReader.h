#pragma once
// The two file-system reads a tree survey makes, injectable so the walk can run over a substitute.
#include "system/FileIdentity.h"
#include "system/FolderTreeSurvey.h"

#include <QDateTime>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvaline {

// What inspecting one path (without following a link) reports.
struct EntryStat {
    FileIdentity identity;
    bool isDirectory = false; // never true for a symbolic link
    QDateTime modified;       // the later of the content and the status change
    bool isEndpoint = false;  // a socket or a named pipe
    // The mount holding it, where the system tells: a bind mount shares its device with its source.
    std::optional<std::uint64_t> mountID = std::nullopt;

    bool operator==(const EntryStat&) const = default;
};

struct TreeReader {
    using Inspect = std::function<std::optional<EntryStat>(const std::filesystem::path&)>;
    // Every name in the folder, hidden ones included, in the file system's order.
    using List = std::function<std::optional<std::vector<std::string>>(const std::filesystem::path&)>;

    // Both must be safe to call from any thread at any time.
    Inspect inspect;
    List list;

    // lstat and a shallow listing of the real disk.
    static TreeReader live();

    // One pass over the tree at `url`, never following a link; stops at the first problem.
    TreeSurvey survey(const std::filesystem::path& url) const;
};

// What a walk over a reader does after one entry.
enum class ReaderStep { next, descend, stop };

struct ReaderVisitor {
    // A folder's names, or nothing when it could not be listed; false ends the walk.
    std::function<bool(const std::filesystem::path& folder, const std::optional<std::vector<std::string>>& names)>
        listed;
    // One listed entry as inspected, or nothing when it could not be; `descend` only for a folder.
    std::function<ReaderStep(const std::filesystem::path& folder, const std::string& name,
                             const std::optional<EntryStat>& entry)>
        entry;
};

// Lists `root`, inspects each name in listing order right after its folder is listed, and goes on with the
// folders the visitor descends into, the last found first. Links are never followed: only what the visitor
// descends into is listed.
void walkReader(const TreeReader& reader, const std::filesystem::path& root, const ReaderVisitor& visitor);

} // namespace sorvaline
