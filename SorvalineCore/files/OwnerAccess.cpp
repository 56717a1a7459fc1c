#include "files/OwnerAccess.h"

#include "files/FilePaths.h"
#include "files/FileStatus.h"
#include "files/TreeWalker.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace sorvaline {

namespace {

// Few open folders at once, so that a tree deeper than the free descriptors is still opened up.
constexpr std::size_t openFolderCap = 16;

// Gives the owner read, write and search on a folder found in `parent` before the walk opens it; a
// folder that is not a real one on `device`, or that cannot be changed, is not walked into.
bool grantOwner(int parent, const char* name, const FileStatus& status, dev_t device, std::optional<uid_t> owner)
{
    if (!status.isDirectory() || status.stat.st_dev != device)
        return false;
    if (owner && status.stat.st_uid != *owner)
        return false;
    if ((status.stat.st_mode & S_IRWXU) == S_IRWXU)
        return true;
    const mode_t mode = (status.stat.st_mode & 07777) | S_IRWXU;
    return ::fchmodat(parent, name, mode, AT_SYMLINK_NOFOLLOW) == 0;
}

class GrantVisitor final : public WalkVisitor {
public:
    GrantVisitor(dev_t device, std::optional<uid_t> owner) : device_(device), owner_(owner) {}

    WalkAction visit(const WalkEntry& entry) override
    {
        if (entry.onOtherMount)
            return WalkAction::skip;
        const std::string name(entry.name);
        return grantOwner(entry.folder, name.c_str(), entry.status, device_, owner_) ? WalkAction::enter : WalkAction::skip;
    }
    void fail(std::string_view, const SystemCallError&) override {} // what cannot be reached stays as it is

private:
    dev_t device_;
    std::optional<uid_t> owner_;
};

} // namespace

void grantOwnerAccess(const std::filesystem::path& folder, dev_t device)
{
    const auto trimmed = trimmedPath(folder);
    if (trimmed.native() == "/")
        return;
    const auto parent = openFolderAt(AT_FDCWD, deletingLastComponent(trimmed).c_str(), FollowLinks::yes);
    if (!parent)
        return;
    grantOwnerAccessAt(parent->get(), lastComponent(trimmed), device);
}

void grantOwnerAccessAt(int parentFd, const std::string& name, dev_t device, std::optional<uid_t> owner)
{
    const auto parent = statusAt(parentFd, "");
    const auto top = statusAt(parentFd, name.c_str());
    if (!parent || !top || top->onOtherMountThan(*parent) || !grantOwner(parentFd, name.c_str(), *top, device, owner))
        return;
    auto opened = openFolderAt(parentFd, name.c_str());
    if (!opened)
        return;
    // The folder opened must still be the one that was examined.
    const auto self = statusAt(opened->get(), "");
    if (!self || self->stat.st_dev != top->stat.st_dev || self->stat.st_ino != top->stat.st_ino)
        return;
    GrantVisitor visitor(device, owner);
    WalkOptions options;
    options.maxOpenFolders = openFolderCap;
    walkTree(std::move(*opened), name, visitor, options);
}

} // namespace sorvaline
