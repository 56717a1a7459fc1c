#pragma once
// Re-creating the missing parent folders of restore targets, outermost first, and removing them again
// when the restore does not go ahead. Shared by the quarantine and the archive restore.
#include "files/HeldFolder.h"

#include <expected>
#include <filesystem>
#include <memory>
#include <vector>

namespace sorvaline {

struct MissingParentFailure {
    enum class Reason {
        cannotCreate, // `directory` could not be created (something that is not a folder may be in its way)
        linkInTheWay, // `directory` exists as a link: nothing is restored through one
    };
    std::filesystem::path directory;
    Reason reason = Reason::cannotCreate;

    bool operator==(const MissingParentFailure&) const = default;
};

// The folders that do not exist, from the outermost missing ancestor down to `folder` itself. Anything
// at a path (a file or a link too) counts as existing.
std::vector<std::filesystem::path> missingAncestors(const std::filesystem::path& folder);

// The parent folders of restore targets, each held open, and the folders that had to be made for them.
class TargetParents {
public:
    TargetParents() = default;
    TargetParents(TargetParents&&) = default;
    TargetParents& operator=(TargetParents&&) = default;

    // Opens the parent of each target from "/" down without following a link, creating what is missing
    // (in target order, outermost first). Every existing ancestor must be a real folder. On a failure
    // everything created so far is removed again.
    static std::expected<TargetParents, MissingParentFailure> open(const std::vector<std::filesystem::path>& targets);

    // In target order.
    const std::vector<std::shared_ptr<const HeldFolder>>& folders() const { return folders_; }
    const std::vector<std::filesystem::path>& created() const { return created_; }
    // Removes the created folders that are still empty, last first, each from the folder held above it.
    void removeCreated() const;

private:
    std::vector<std::shared_ptr<const HeldFolder>> folders_;
    std::vector<std::filesystem::path> created_;
    std::vector<std::shared_ptr<const HeldFolder>> createdIn_; // the folder each created one was made in
};

// Creates what is missing above each target, as TargetParents::open does, and reports the created folders.
std::expected<std::vector<std::filesystem::path>, MissingParentFailure>
recreateMissingParents(const std::vector<std::filesystem::path>& targets);

// Removes each folder, last first, from the folder above it opened without links; only folders that are
// still empty go.
void removeCreatedDirectories(const std::vector<std::filesystem::path>& folders);

} // namespace sorvaline
