#pragma once
// Replacing a file's whole content so that a reader sees the old bytes or the new ones, never a mix,
// and the new ones survive a power cut once the call returns.
#include "files/SystemCallError.h"

#include <QByteArray>

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace sorvaline {

// Test seams; the application leaves them empty.
struct AtomicWriteFaults {
    // In place of the non-blocking exclusive flock on a temporary, the save's own and the sweep's alike:
    // 0 for taken, else the errno it fails with.
    std::function<int(int fd)> lockTemporary;
    // Runs once the temporary is made, before anything is written to it.
    std::function<void()> temporaryMade;
};

// Writes a complete temporary copy beside `name` in the open `folder`, syncs it, renames it over `name`
// and syncs the folder: nothing is looked up by path, and a link at `name` is replaced, never followed.
// Temporaries that earlier saves of `name` left when they were killed are removed first; one a live save
// still writes is known by its lock, or in this process by its save, and kept. Where the file system
// refuses locks, the save works unlocked and the sweep removes nothing.
std::expected<void, SystemCallError> writeFileAtomicallyAt(int folder, const std::string& name, const QByteArray& bytes,
                                                           const AtomicWriteFaults& faults = {});

enum class MissingFolders { create, fail };

// The same at a path, creating the folder (and its missing parents) first unless told not to.
std::expected<void, SystemCallError> writeFileAtomically(const QByteArray& bytes, const std::filesystem::path& destination,
                                                         MissingFolders missing = MissingFolders::create);

} // namespace sorvaline
