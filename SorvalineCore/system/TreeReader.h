#pragma once
// The two file-system reads a tree survey makes, injectable so the walk can run over a substitute.
#include "files/TreeWalker.h"
#include "system/DirectoryStats.h"
#include "files/FileIdentity.h"
#include "system/FolderTreeSurvey.h"
#include "system/SizeMeasurer.h"

#include <QDateTime>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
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

// What the walk's status of an entry says, as an inspection reports it.
EntryStat entryStat(const FileStatus& status);

struct TreeReader {
    using Inspect = std::function<std::optional<EntryStat>(const std::filesystem::path&)>;
    // Every name in the folder, hidden ones included, in the file system's order.
    using List = std::function<std::optional<std::vector<std::string>>(const std::filesystem::path&)>;

    // Both must be safe to call from any thread at any time.
    Inspect inspect;
    List list;

    // lstat and a shallow listing of the real disk.
    static TreeReader live();
    // Whether these are the reads `live` gives, which a walk makes through folder descriptors instead.
    bool isLive() const;

    // One pass over the tree at `url`, never following a link; stops at the first problem, and a stop
    // requested through `stop` leaves it unreadable.
    TreeSurvey survey(const std::filesystem::path& url, std::stop_token stop = {}) const;

    struct MeasuredSurvey {
        TreeSurvey survey;
        DirectoryStats stats;
    };
    // The survey above and the measurement SizeMeasurer::measure gives with `measuring` (stopping on its
    // stop), both from one walk when these are the live reads and the url is a folder: the survey's first
    // problem no longer ends it, since the measurement goes on to the end. A folder walked to the end
    // goes into the measuring cache.
    MeasuredSurvey surveyAndMeasure(const std::filesystem::path& url, const SizeMeasurer::Options& measuring) const;

    // Walks the tree at `root` through these reads (the toolkit's walk on the disk itself when they are
    // the live ones), never following a link. An entry that cannot be inspected goes to the visitor's
    // `failEntry`, a folder that cannot be listed to its `fail`.
    WalkEnd walk(const std::filesystem::path& root, WalkVisitor& visitor, WalkOptions options) const;
};

} // namespace sorvaline
