#pragma once
// Opening up a folder tree for its owner, so that a tree left read-only can be deleted: owner read,
// write and search are added to each folder, through folder descriptors.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace sorvaline {

// Adds owner read, write and search to `folder` and every folder below it that lies on the same mount
// (device `device`); never follows a link, never enters another mount, walks without recursion.
void grantOwnerAccess(const std::filesystem::path& folder, dev_t device);
// The same for the folder `name` in the open folder `parent`; with `owner`, only folders that user owns
// are changed and walked into.
void grantOwnerAccessAt(int parent, const std::string& name, dev_t device, std::optional<uid_t> owner = std::nullopt);

} // namespace sorvaline
