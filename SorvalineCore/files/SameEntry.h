#pragma once
// An entry of an open folder looked at once more just before something acts on it: it must still be the
// very file or folder that was checked, not whatever bears its name now.
#include "files/FileStatus.h"
#include "files/SystemCallError.h"

#include <sys/types.h>

#include <expected>

namespace sorvaline {

// The status of `name` in `folder` (a link is not followed) when it has this device and inode; ESTALE
// when another object bears the name now.
std::expected<FileStatus, SystemCallError> statusOfSameEntry(int folder, const char* name, dev_t device, ino_t inode);

} // namespace sorvaline
