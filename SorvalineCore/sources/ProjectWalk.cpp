/*
 * Hands both project searches to HomeWalk and keeps the `projects` half of what it reads.
 */
#include "sources/ProjectWalk.h"

#include "sources/HomeWalk.h"

namespace sorvaline::ProjectWalk {

const std::set<std::string, std::less<>>& skippedNames()
{
    static const std::set<std::string, std::less<>> names{"Library"};
    return names;
}

Result walk(const std::filesystem::path& folder, int depth, std::stop_token stop, WalkPool* pool)
{
    return HomeWalk::read(folder, depth, HomeWalk::Reading::projects, std::move(stop), pool).projects;
}

Result walkHome(const ScanContext& context)
{
    // ofHome gives a pointer to the shared reading, so the result is copied out.
    return HomeWalk::ofHome(context)->projects;
}

} // namespace sorvaline::ProjectWalk
