#pragma once
// The project walk and the repository search of one folder, read in one pass: the two look at nearly the
// same folders near the top of the home, so a scan reads them, and their ".git" entries, once.
#include "sources/ProjectWalk.h"
#include "sources/WorktreeDiscovery.h"

#include <filesystem>
#include <memory>
#include <stop_token>

namespace sorvaline {

class MeasureCache;
class WalkPool;
struct ScanContext;

struct HomeWalk {
    ProjectWalk::Result projects;
    WorktreeDiscovery::Repositories repositories;
    bool operator==(const HomeWalk&) const = default;

    enum class Reading { projects, projectsAndRepositories };

    // Both answers for `folder` at `depth`, as the two walks would give them on their own; with
    // `Reading::projects` the repositories are left empty and the folders only they need are not read.
    // The status of each folder it enters goes to `kept`, for a later walk that lists the folder.
    static HomeWalk read(const std::filesystem::path& folder, int depth, Reading reading, std::stop_token stop = {},
                         WalkPool* pool = nullptr, MeasureCache* kept = nullptr);

    // The walk of the scan's home on its threads, with its stop: once per scan, whichever source asks first.
    static std::shared_ptr<const HomeWalk> ofHome(const ScanContext& context);
};

} // namespace sorvaline
