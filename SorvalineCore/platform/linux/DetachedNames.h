#pragma once
// A file on a mount that no namespace shows any more (one lazily detached, or one never attached) is
// named by the kernel from that mount's own root, with no mark. Such a name says nothing of where it
// leads from any root: whether it may be a file of the asked folder is told only by what that folder holds.
#include <string>
#include <vector>

namespace sorvaline::inuse {

// Whether any of `names` (each as the kernel writes it, from the root of the file's own mount) may name the
// asked file or folder `real`, or a file in it, from the root of a mount of its file system: a bind of the
// asked folder, of a folder above it (then a name begins with the last components of `onFileSystem`, the
// asked path within its file system) or of a folder inside it. True also when that cannot be told (a
// folder of it unread, changed meanwhile, too large, or a mount inside it).
bool mayNameFileIn(const std::string& real, bool folder, const std::string& onFileSystem,
                   const std::vector<std::string>& names);

} // namespace sorvaline::inuse
