#include "files/AtomicFileWrite.h"

#include "files/FileDescriptor.h"
#include "files/FilePaths.h"
#include "files/FileStatus.h"
#include "files/FullSync.h"
#include "files/WriteAll.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvaline {

std::expected<void, SystemCallError> writeFileAtomicallyAt(int folder, const std::string& name, const QByteArray& bytes)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos
        || name.find('\0') != std::string::npos)
        return std::unexpected(SystemCallError{"openat", EINVAL});

    // A unique hidden name beside the destination, so the final rename stays on one file system.
    std::string temporary;
    FileDescriptor file;
    for (int tries = 0; tries < 100 && !file; ++tries) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%08x%08x", unsigned(::arc4random()), unsigned(::arc4random()));
        temporary = "." + name + ".tmp-" + suffix;
        file.reset(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!file && errno != EEXIST)
            break;
    }
    if (!file)
        return std::unexpected(SystemCallError::fromErrno("openat"));

    std::expected<void, SystemCallError> result;
    if (const auto written = writeAll(file.get(), bytes.constData(), std::size_t(bytes.size())); !written)
        result = std::unexpected(written.error());
    else
        result = fullSyncDescriptor(file.get());
    if (::close(file.release()) != 0 && result)
        result = std::unexpected(SystemCallError::fromErrno("close"));
    if (result && ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0)
        result = std::unexpected(SystemCallError::fromErrno("renameat"));
    if (!result) {
        ::unlinkat(folder, temporary.c_str(), 0);
        return result;
    }
    return fullSyncDescriptor(folder);
}

std::expected<void, SystemCallError> writeFileAtomically(const QByteArray& bytes, const std::filesystem::path& destination,
                                                         MissingFolders missing)
{
    if (destination.native().find('\0') != std::string::npos)
        return std::unexpected(SystemCallError{"open", EINVAL});
    const auto target = trimmedPath(destination);
    const auto folder = deletingLastComponent(target);
    if (missing == MissingFolders::create)
        if (auto made = createFolders(folder); !made)
            return made;
    const auto held = openFolderAt(AT_FDCWD, folder.c_str(), FollowLinks::yes);
    if (!held)
        return std::unexpected(held.error());
    return writeFileAtomicallyAt(held->get(), lastComponent(target), bytes);
}

} // namespace sorvaline
