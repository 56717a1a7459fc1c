#pragma once
// A file opened again by the kernel's handle for it, through another mount of its file system: a file
// on a mount that has left every table is then named as that mount shows it.
#include "files/FileDescriptor.h"

namespace sorvaline {

// `file` opened again (O_PATH) through the mount `mount` lies on. Closed where the caller may not read
// any folder (the kernel asks for that capability), the file system keeps no handles, or the file is gone.
FileDescriptor reopenThrough(int file, int mount);

} // namespace sorvaline
