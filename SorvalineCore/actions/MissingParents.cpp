#include "actions/MissingParents.h"

#include "system/FilePaths.h"

#include <sys/stat.h>
#include <unistd.h>

namespace sorvaline {

namespace {

bool somethingAt(const std::filesystem::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

std::vector<std::filesystem::path> missingAncestors(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> missing;
    auto current = trimmedPath(folder);
    while (current.native() != "/" && !current.empty() && current.native() != "." && !somethingAt(current)) {
        missing.push_back(current);
        current = deletingLastComponent(current);
    }
    return {missing.rbegin(), missing.rend()};
}

std::expected<std::vector<std::filesystem::path>, MissingParentFailure>
recreateMissingParents(const std::vector<std::filesystem::path>& targets)
{
    std::vector<std::filesystem::path> created;
    for (const auto& target : targets) {
        for (const auto& folder : missingAncestors(deletingLastComponent(target))) {
            if (somethingAt(folder))
                continue; // made for an earlier target, or by someone else: not ours to remove
            if (::mkdir(folder.c_str(), 0777) != 0) {
                removeCreatedDirectories(created);
                return std::unexpected(MissingParentFailure{folder});
            }
            created.push_back(folder);
        }
    }
    return created;
}

void removeCreatedDirectories(const std::vector<std::filesystem::path>& folders)
{
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
        ::rmdir(folder->c_str());
}

} // namespace sorvaline
