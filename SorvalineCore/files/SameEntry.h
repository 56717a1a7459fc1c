#pragma once
// An entry of an open folder looked at once more just before something acts on it: it must still be the
// very file or folder that was checked, not whatever bears its name now.
#include "files/FileIdentity.h"
#include "files/FileStatus.h"
#include "files/SystemCallError.h"

#include <expected>

namespace sorvaline {

// The status of `name` in `folder` (a link is not followed) when it is still `expected`; ESTALE when
// another object bears the name now.
std::expected<FileStatus, SystemCallError> statusOfSameEntry(int folder, const char* name, const FileIdentity& expected);

} // namespace sorvaline
