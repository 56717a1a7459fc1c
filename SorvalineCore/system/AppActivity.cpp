/*
 * Answers whether an application runs and which files and folders its processes hold, and turns
 * the answers into lock reasons. Each query is stored in its optional on first use and returned
 * from there afterwards; open paths and working folders both build on `pids`. An unknown answer is
 * stored like any other and leads to a lock text, not to an unlocked item. The path helpers bring
 * both sides to resolved forms so that they can be compared as text.
 */
#include "system/AppActivity.h"

#include "files/FilePaths.h"
#include "texts/Copy.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace sorvaline {

namespace {

using Paths = std::vector<std::filesystem::path>;

// The slash test keeps siblings apart: /a/bc starts with /a/b but is not below it. The size test
// before it keeps the index inside the string.
bool isAtOrBelow(const std::string& path, const std::string& root)
{
    return path == root || (path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/');
}

// Links resolved as far as the path exists; a missing tail is kept as written.
std::filesystem::path resolvingSymlinks(const std::filesystem::path& path)
{
    if (auto resolved = resolvedPath(path))
        return *resolved;
    std::filesystem::path normal = path.lexically_normal();
    // A trailing slash leaves an empty last component; dropping it keeps that empty name out of
    // `tail`.
    if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path())
        normal = normal.parent_path();
    std::filesystem::path existing = normal;
    std::filesystem::path tail;
    // Moves one component at a time from `existing` to `tail` until the rest resolves. If /a/link
    // leads to /b and x is missing, /a/link/x/y ends with the tail x/y and gives /b/x/y.
    while (existing.has_relative_path()) {
        tail = tail.empty() ? existing.filename() : existing.filename() / tail;
        existing = existing.parent_path();
        if (auto resolved = resolvedPath(existing))
            return *resolved / tail;
    }
    return normal;
}

} // namespace

AppActivity::AppActivity(AgentApp app, std::shared_ptr<const ProcessInspecting> processes)
    : app_(std::move(app)), processes_(std::move(processes))
{
}

const ProcessQuery<bool>& AppActivity::isRunning()
{
    if (isRunning_)
        return *isRunning_;
    bool anyUnknown = false;
    bool anyRunning = false;
    // Every fragment is asked even after a true answer, so the cost per instance stays fixed.
    for (const auto& fragment : app_.processFragments) {
        const auto answer = processes_->processPaths(fragment);
        if (answer.isUnknown())
            anyUnknown = true;
        else if (*answer.value())
            anyRunning = true;
    }
    // The list of running applications is consulted only when no fragment found a process, and it
    // can still turn an unknown answer into a definite yes.
    if (!anyRunning && !app_.bundleIDs.isEmpty()) {
        for (const auto& running : processes_->runningApps()) {
            if (running.bundleID && app_.bundleIDs.contains(*running.bundleID)) {
                anyRunning = true;
                break;
            }
        }
    }
    // A certain yes outweighs an unknown, because one match is proof. An unknown outweighs a no,
    // because the fragment that failed might have matched.
    if (anyRunning)
        isRunning_ = ProcessQuery<bool>::known(true);
    else if (anyUnknown)
        isRunning_ = ProcessQuery<bool>::unknown();
    else
        isRunning_ = ProcessQuery<bool>::known(false);
    return *isRunning_;
}

const ProcessQuery<std::vector<std::int32_t>>& AppActivity::pids()
{
    if (pids_)
        return *pids_;
    std::vector<ProcessQuery<std::vector<std::int32_t>>> answers;
    for (const auto& fragment : app_.processFragments)
        answers.push_back(processes_->processes(fragment));
    pids_ = ProcessQuery<std::vector<std::int32_t>>::all(answers).map([](const auto& lists) {
        std::vector<std::int32_t> joined;
        for (const auto& list : lists)
            joined.insert(joined.end(), list.begin(), list.end());
        // A process matching two fragments is reported twice. unique removes only neighbouring
        // duplicates, so sorting must come first: 7, 3, 7 becomes 3, 7.
        std::ranges::sort(joined);
        joined.erase(std::unique(joined.begin(), joined.end()), joined.end());
        return joined;
    });
    return *pids_;
}

const ProcessQuery<Paths>& AppActivity::openPaths()
{
    if (openPaths_)
        return *openPaths_;
    openPaths_ = pids().flatMap([this](const std::vector<std::int32_t>& ids) {
        std::vector<ProcessQuery<Paths>> answers;
        for (const auto pid : ids)
            answers.push_back(processes_->openPaths(pid));
        return ProcessQuery<Paths>::all(answers).map([](const std::vector<Paths>& lists) {
            Paths joined;
            for (const auto& list : lists)
                for (const auto& path : list)
                    joined.push_back(resolvingSymlinks(path));
            return joined;
        });
    });
    return *openPaths_;
}

const ProcessQuery<Paths>& AppActivity::workingDirectories()
{
    if (workingDirectories_)
        return *workingDirectories_;
    using Folder = std::optional<std::filesystem::path>;
    workingDirectories_ = pids().flatMap([this](const std::vector<std::int32_t>& ids) {
        std::vector<ProcessQuery<Folder>> answers;
        for (const auto pid : ids)
            answers.push_back(processes_->workingDirectories(pid));
        return ProcessQuery<Folder>::all(answers).map([](const std::vector<Folder>& folders) {
            Paths joined;
            // A process without a folder adds nothing and does not make the answer unknown.
            for (const auto& folder : folders)
                if (folder)
                    for (auto& form : equivalentPaths(*folder))
                        joined.push_back(std::move(form));
            return joined;
        });
    });
    return *workingDirectories_;
}

std::optional<QString> AppActivity::runningLockReason()
{
    const auto& running = isRunning();
    if (running.isUnknown())
        return Copy::appRunningUnknownLock(app_.name);
    if (*running.value())
        return Copy::appRunningLock(app_.name);
    return std::nullopt;
}

std::optional<QString> AppActivity::openFilesLockReason(const Paths& urls, const QString& message)
{
    // Tested before the paths are compared, since an unknown answer has no list to read.
    const auto& open = openPaths();
    if (open.isUnknown())
        return Copy::appRunningUnknownLock(app_.name);
    if (containsOpenPath(urls, *open.value()))
        return message;
    return std::nullopt;
}

// Only `urls` are resolved here; `openPaths` must already be, as those from AppActivity::openPaths
// are. Otherwise a file opened through a link would be missed.
bool containsOpenPath(const Paths& urls, const Paths& openPaths)
{
    if (urls.empty() || openPaths.empty())
        return false;
    // Resolved once up front, so the disk is not asked again for each open path.
    std::vector<std::string> roots;
    roots.reserve(urls.size());
    for (const auto& url : urls)
        roots.push_back(resolvingSymlinks(url).native());
    for (const auto& open : openPaths)
        for (const auto& root : roots)
            if (isAtOrBelow(open.native(), root))
                return true;
    return false;
}

Paths equivalentPaths(const std::filesystem::path& url)
{
    const std::filesystem::path resolved = resolvingSymlinks(url);
    std::vector<std::string> forms = {url.native(), resolved.native()};
    // The prefixes exclude one another, so the loop stops at the first hit. If /tmp/x resolves to
    // itself, the forms are /private/tmp/x and /tmp/x.
    for (const std::string_view prefix : {"/tmp", "/var", "/etc"}) {
        if (isAtOrBelow(resolved.native(), std::string(prefix))) {
            forms.push_back("/private" + resolved.native());
            break;
        }
    }
    std::ranges::sort(forms);
    forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    return Paths(forms.begin(), forms.end());
}

} // namespace sorvaline
