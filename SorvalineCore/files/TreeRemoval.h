#pragma once
// Deleting a file, link or folder tree through folder descriptors: a link is removed as a link and
// never followed, and the walk never enters another device or a mount (a bind mount included).
#include "files/FileIdentity.h"
#include "files/SystemCallError.h"

#include <expected>
#include <filesystem>
#include <string>

namespace sorvaline {

// Removes as much as it may and reports the first failure; a mount met inside is left alone (EXDEV).
// A permission failure (SystemCallError::isPermissionDenied) is one the owner may fix and try again.
std::expected<void, SystemCallError> removeTree(const std::filesystem::path& item);
// The same for the item `name` in the open folder `folder`: nothing is looked up by path.
std::expected<void, SystemCallError> removeTreeAt(int folder, const std::string& name);
// The same, only while `name` is still the object with this device and inode (ESTALE otherwise).
std::expected<void, SystemCallError> removeTreeAtIfSame(int folder, const std::string& name, const FileIdentity& expected);

} // namespace sorvaline
