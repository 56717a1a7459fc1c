/*
 * Turns what is known of a unix socket into descriptors: of files its name may lead to, of the
 * socket itself, and of the file the kernel has it bound to. The name lookups start from the
 * holder's own root, cwd and fd links in its /proc folder, so a name means what it means to the
 * holder, and they return unproven candidates that the caller must identify. heldSocket copies the
 * socket out of its holder, and such a copy can then be given to boundFile or boundAddress.
 * Nothing is kept between calls, and a failure shows as an empty descriptor, list or optional.
 */
#include "platform/linux/SocketFiles.h"

#include "files/FileStatus.h"

#include "platform/linux/MountSpaces.h"
#include "platform/linux/ProcFiles.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <linux/sockios.h>
#include <set>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace sorvaline::inuse {

using namespace proc;

namespace {

// O_PATH is what lets a socket's file be opened at all, since a plain open of one fails. With
// O_NOFOLLOW a symbolic link in last place is opened as the link itself, which a caller's S_ISSOCK
// test then rejects.
FileDescriptor openBelow(int at, const std::string& name, std::uint64_t resolve)
{
    return openInside(at, name, O_PATH | O_NOFOLLOW, resolve | RESOLVE_NO_MAGICLINKS);
}

} // namespace

std::vector<FileDescriptor> socketFileCandidates(const std::filesystem::path& task, const std::string& name)
{
    std::vector<FileDescriptor> found;
    if (name.empty() || name.front() == '\0')
        return found;
    if (name.starts_with("/proc/")) {
        // "/proc/self/fd/N/rest", as bound by a process whose folder's path is too long for an address:
        // the holder's descriptor N, if it still is that folder.
        const std::string_view rest = std::string_view(name).substr(6);
        // For "/proc/self/fd/7/run/s.sock", `rest` is "self/fd/7/run/s.sock" and `after` is
        // "7/run/s.sock", so "run/s.sock" is looked up below the holder's descriptor 7.
        const std::size_t fd = rest.find("/fd/");
        if (fd == std::string_view::npos)
            return found;
        const std::string_view after = rest.substr(fd + 4);
        std::uint32_t number = 0;
        const auto [end, error] = std::from_chars(after.data(), after.data() + after.size(), number);
        // The end is tested before `*end` is read, as a name may stop right after the number; it
        // then names the folder and no file in it.
        if (error != std::errc() || end == after.data() + after.size() || *end != '/')
            return found;
        const FileDescriptor folder(::open((task / "fd" / std::to_string(number)).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (folder)
            if (auto file = openBelow(folder.get(), std::string(end + 1, after.data() + after.size()), 0))
                found.push_back(std::move(file));
        return found;
    }
    const bool absolute = name.front() == '/';
    const FileDescriptor from(::open((task / (absolute ? "root" : "cwd")).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    // RESOLVE_IN_ROOT keeps ".." and absolute links on the way inside the holder's root, where
    // they would otherwise lead through ours.
    if (from)
        if (auto file = openBelow(from.get(), absolute ? name.substr(1) : name, absolute ? RESOLVE_IN_ROOT : 0))
            found.push_back(std::move(file));
    return found;
}

std::vector<FileDescriptor> socketFilesBesideHeld(const std::filesystem::path& task, const std::string& name)
{
    std::vector<FileDescriptor> found;
    std::string below = name;
    if (name.starts_with("/proc/")) {
        const std::size_t fd = name.find("/fd/");
        // With no "/fd/" found, npos is passed on as it is: npos + 4 would wrap round to 3 and
        // start a search there.
        const std::size_t slash = fd == std::string::npos ? fd : name.find('/', fd + 4);
        below = slash == std::string::npos ? std::string() : name.substr(slash + 1);
    } else if (name.starts_with('/')) {
        below = std::filesystem::path(name).filename().native();
    }
    Read state = Read::ok;
    const auto fds = numberedEntries(task / "fd", state);
    const FileDescriptor root(::open((task / "root").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (below.empty() || below.front() == '\0' || !fds || !root)
        return found;
    // A set, so that many files held in one folder cost one lookup there.
    std::set<std::string> folders;
    for (const auto number : *fds) {
        const Text held = readLink(task / "fd" / std::to_string(number));
        if (held.state != Read::ok || !held.bytes.starts_with('/') || held.bytes.ends_with(deletedMark))
            continue;
        // The held file may be the folder itself, or lie in it.
        folders.insert(held.bytes);
        folders.insert(std::filesystem::path(held.bytes).parent_path().native());
    }
    // With "/srv/db/data.log" held and "s.sock" sought, both "/srv/db/data.log/s.sock" and
    // "/srv/db/s.sock" are tried; the first fails because a regular file has nothing below it.
    for (const auto& folder : folders)
        if (auto file = openBelow(root.get(), folder + "/" + below, RESOLVE_IN_ROOT))
            found.push_back(std::move(file));
    return found;
}

FileDescriptor heldSocket(const std::filesystem::path& link, std::uint32_t inode)
{
    // <pid>/task/<tid>/fd/<n>, or <pid>/fd/<n>: the process's, whose descriptors the thread shares in
    // all but rare cases.
    const auto task = link.parent_path().parent_path();
    std::int32_t pid = 0;
    int number = -1;
    const auto above = task.parent_path().parent_path().filename().native();
    // "<proc>/812/task/815/fd/9" gives process 812 and descriptor 9. In "<proc>/812/fd/9" the
    // folder above 812 is not called "task", so 812 itself is taken.
    const bool ofThread = task.parent_path().filename() == "task" && !above.empty()
        && std::ranges::all_of(above, [](char c) { return c >= '0' && c <= '9'; });
    const std::string pidText = ofThread ? above : task.filename().native();
    const std::string fd = link.filename().native();
    if (std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid).ec != std::errc() || pid <= 0
        || std::from_chars(fd.data(), fd.data() + fd.size(), number).ec != std::errc())
        return FileDescriptor();
    const FileDescriptor handle = openProcessHandle(pid);
    if (!handle)
        return FileDescriptor();
    // The copy shares the holder's open socket, so a status flag changed on it would change for
    // the holder too.
    FileDescriptor copy(static_cast<int>(::syscall(SYS_pidfd_getfd, handle.get(), number, 0)));
    struct stat facts {};
    // The id may name another process by now (or one of another /proc's): only the socket's inode tells.
    if (!copy || ::fstat(copy.get(), &facts) != 0 || !S_ISSOCK(facts.st_mode) || facts.st_ino != inode)
        return FileDescriptor();
    return copy;
}

FileDescriptor boundFile(int socket, int& error)
{
    // SIOCUNIXFILE, from linux/un.h, which clashes with sys/un.h.
    constexpr unsigned long openBoundFile = SIOCPROTOPRIVATE + 0;
    FileDescriptor file(::ioctl(socket, openBoundFile));
    // errno is taken before another call can overwrite it, and a success resets `error` to zero.
    error = file ? 0 : errno;
    return file;
}

std::optional<SocketAddress> boundAddress(int socket)
{
    sockaddr_un address {};
    socklen_t length = sizeof address;
    // The kernel reports the address's full length even where it had to cut it, so a length above
    // the buffer's means an incomplete name.
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sun_family != AF_UNIX
        || length > sizeof address)
        return std::nullopt;
    if (length <= offsetof(sockaddr_un, sun_path))
        return SocketAddress{SocketAddress::unbound, {}};
    const std::size_t size = length - offsetof(sockaddr_un, sun_path);
    // An abstract name may contain zero bytes, so its length alone ends it: "\0abc" comes with
    // size 4, and the leading zero is kept.
    if (address.sun_path[0] == '\0')
        return SocketAddress{SocketAddress::abstract, std::string(address.sun_path, size)};
    // A file's name as the kernel keeps it: up to its first zero byte.
    return SocketAddress{SocketAddress::file, std::string(address.sun_path, strnlen(address.sun_path, size))};
}

} // namespace sorvaline::inuse
