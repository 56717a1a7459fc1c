#pragma once
// Finds the user's projects: folders up to three levels below a root that hold build-output folders,
// and the folders whose ".git" is a file (linked worktrees, submodule checkouts).
#include "sources/ArtifactKind.h"

#include <filesystem>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace sorvaline {
class WalkPool;
struct ScanContext;
}

namespace sorvaline::ProjectWalk {

struct Project {
    std::filesystem::path url;
    bool isRepository = false; // ".git" is a real folder
    std::vector<ArtifactKind> artifacts; // in table order, never empty
    bool operator==(const Project&) const = default;
};

struct Result {
    std::vector<Project> projects; // a folder before the projects below it; siblings by name
    std::vector<std::filesystem::path> gitFileDirectories;
    bool failed = false; // some folder exists but could not be listed
    bool operator==(const Result&) const = default;
};

// Never entered, at any level.
const std::set<std::string, std::less<>>& skippedNames();

// Callers pass the home folder and depth 0. A requested stop ends the walk with what it found so far.
// Given a pool, folders are read on its threads side by side; the result is the same either way.
// Read together with the search for repositories (HomeWalk), which reads nearly the same folders.
Result walk(const std::filesystem::path& folder, int depth, std::stop_token stop = {}, WalkPool* pool = nullptr);

// The walk of the scan's home on its threads, with its stop: once per scan, whichever source asks first.
Result walkHome(const ScanContext& context);

} // namespace sorvaline::ProjectWalk
