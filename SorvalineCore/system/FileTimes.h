#pragma once
// Sizes and dates read from a file's status, safe against the outlandish figures some file systems
// (tmpfs, FUSE, network shares) report.
#include <QDateTime>

#include <cstdint>
#include <sys/stat.h>

namespace sorvaline {

bool isLater(const timespec& a, const timespec& b);

// Rounded up to the millisecond, so an entry never looks older than it is. A second count beyond what
// milliseconds hold is pinned to the limit: wrapped, a far-future change could read as 1970 and make
// something in use look old enough to remove. Pinned as well into the years every date writer can
// write, so that the date survives being stored.
QDateTime dateFromFileTime(const timespec& t);

// st_blocks * 512, saturating instead of wrapping into a negative byte count.
std::int64_t allocatedSize(const struct stat& st);

} // namespace sorvaline
