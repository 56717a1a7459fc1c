#pragma once
// Path helpers that read a path the way a file URL does ("/" first, no empty parts, no trailing slash),
// and the small file-type predicates that checks and stores share.
#include "files/SystemCallError.h"

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvaline {

// "/a//b/" gives "/", "a", "b"; a relative path gives its parts without a leading "/".
std::vector<std::string> urlPathComponents(const std::filesystem::path& path);
// The inverse of urlPathComponents: a leading "/" component makes the path absolute.
std::filesystem::path pathFromComponents(const std::vector<std::string>& components);
// The path without trailing or doubled slashes.
std::filesystem::path trimmedPath(const std::filesystem::path& path);
// The path minus its last component; "/" stays "/".
std::filesystem::path deletingLastComponent(const std::filesystem::path& path);
// The last component, or "/" for the root, or empty for an empty path.
std::string lastComponent(const std::filesystem::path& path);
// Lexical standardisation as a file URL does it: "." dropped, ".." removes the part before it.
std::filesystem::path standardizedPath(const std::filesystem::path& path);

// mkdir -p with the given mode for the folders it creates; an existing non-folder on the way is ENOTDIR.
std::expected<void, SystemCallError> createFolders(const std::filesystem::path& folder, mode_t mode = 0777);

// realpath(3); none when any part cannot be resolved.
std::optional<std::filesystem::path> resolvedPath(const std::filesystem::path& path);
// The same with the reason a part could not be resolved.
std::expected<std::filesystem::path, SystemCallError> resolvedPathOrError(const std::filesystem::path& path);

// Whether this process may read, write or run (R_OK, W_OK, X_OK, combined) what is at the path, links
// followed, as access(2) answers for the real user.
bool permitsAccess(const std::filesystem::path& path, int mode);

// Whether anything, a dangling link included, is at the path; false when lstat fails.
bool entryExists(const std::filesystem::path& path);
// lstat of the path and a comparison of its type bits; false when lstat fails.
bool hasFileType(const std::filesystem::path& path, mode_t type);
bool isSymbolicLink(const std::filesystem::path& path);
// A folder itself, not a link to one.
bool isRealDirectory(const std::filesystem::path& path);
// Any component written as "." or "..".
bool hasDotComponent(const std::filesystem::path& path);

// Components of the lexically normal form, "/" first; a trailing separator adds no component.
std::vector<std::string> normalPathComponents(const std::filesystem::path& path);
// A path's components, "/" first, with "private" dropped before "var", "tmp" or "etc".
std::vector<std::string> canonicalPathComponents(const std::filesystem::path& path);
// For an absolute path without "." or "..": the part of `text` whose names, split at "/" with the empty
// ones left out, are the components canonicalPathComponents gives after the "/"; none for any other path.
// Nothing is copied: a ledger keys many paths.
std::optional<std::string_view> plainCanonicalText(const std::string& text);
// realpath of the path, else its canonical form with "private" put back.
std::filesystem::path realPathOrCanonical(const std::filesystem::path& path);

} // namespace sorvaline
