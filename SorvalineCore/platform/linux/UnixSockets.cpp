#include "platform/linux/UnixSockets.h"

#include "files/FileStatus.h"
#include "files/TreeWalker.h"
#include "platform/linux/MountSpaces.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/nsfs.h>
#include <linux/openat2.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace sorvaline::inuse {

using namespace proc;

namespace {

// The kernel's own device numbers: 12 bits of major above 20 of minor.
dev_t kernelDevice(std::uint32_t device) { return makedev(device >> 20, device & 0xfffff); }

template <typename T>
T readAt(std::string_view bytes, std::size_t at)
{
    T value {};
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

std::optional<UnixSocket> parseMessage(std::string_view payload)
{
    if (payload.size() < sizeof(unix_diag_msg))
        return std::nullopt;
    const auto message = readAt<unix_diag_msg>(payload, 0);
    UnixSocket socket;
    socket.inode = message.udiag_ino;
    std::size_t at = NLMSG_ALIGN(sizeof(unix_diag_msg));
    while (at + sizeof(nlattr) <= payload.size()) {
        const auto attribute = readAt<nlattr>(payload, at);
        if (attribute.nla_len < sizeof(nlattr) || at + attribute.nla_len > payload.size())
            return std::nullopt;
        const std::string_view value = payload.substr(at + NLA_HDRLEN, attribute.nla_len - NLA_HDRLEN);
        if (attribute.nla_type == UNIX_DIAG_NAME) {
            socket.name = std::string(value);
        } else if (attribute.nla_type == UNIX_DIAG_VFS) {
            if (value.size() < sizeof(unix_diag_vfs))
                return std::nullopt;
            const auto vfs = readAt<unix_diag_vfs>(value, 0);
            socket.file = Identity{kernelDevice(vfs.udiag_vfs_dev), vfs.udiag_vfs_ino};
        }
        at += NLA_ALIGN(attribute.nla_len);
    }
    return socket;
}

FileDescriptor diagnosticsSocket()
{
    return FileDescriptor(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
}

// Asks for the socket `inode`, or for every socket with none; the reply carries `inode` as its number,
// so that a late reply to an earlier request is not taken for this one.
bool request(int diagnostics, std::optional<std::uint32_t> inode)
{
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } message {};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | (inode ? 0 : NLM_F_DUMP);
    message.header.nlmsg_seq = inode.value_or(0);
    message.request.sdiag_family = AF_UNIX;
    message.request.udiag_states = ~0u;
    message.request.udiag_ino = inode.value_or(0);
    message.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_VFS;
    message.request.udiag_cookie[0] = message.request.udiag_cookie[1] = ~0u; // any socket of that inode
    sockaddr_nl kernel {};
    kernel.nl_family = AF_NETLINK;
    return ::sendto(diagnostics, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel)
        == ssize_t(sizeof message);
}

// One socket by inode: found, not there (nothing, with ok), or failed.
UnixSocketQueries::Found askFor(int diagnostics, std::uint32_t inode)
{
    if (!request(diagnostics, inode))
        return {Read::failed, {}};
    alignas(nlmsghdr) char buffer[8192];
    const ssize_t got = ::recv(diagnostics, buffer, sizeof buffer, MSG_TRUNC);
    if (got <= 0 || std::size_t(got) > sizeof buffer)
        return {Read::failed, {}};
    std::vector<UnixSocket> sockets;
    const std::string_view reply(buffer, std::size_t(got));
    if (reply.size() < NLMSG_HDRLEN || readAt<nlmsghdr>(reply, 0).nlmsg_seq != inode)
        return {Read::failed, {}};
    // The kernel answers an unknown inode with ENOENT.
    if (reply.size() >= NLMSG_HDRLEN + sizeof(nlmsgerr) && readAt<nlmsghdr>(reply, 0).nlmsg_type == NLMSG_ERROR
        && readAt<nlmsgerr>(reply, NLMSG_HDRLEN).error == -ENOENT)
        return {Read::ok, {}};
    if (parseUnixDiag(reply, sockets) == DiagReply::failed || sockets.size() != 1 || sockets.front().inode != inode)
        return {Read::failed, {}};
    return {Read::ok, std::move(sockets.front())};
}

// Every unix socket of the namespace, in one request.
std::optional<std::map<std::uint32_t, UnixSocket>> dumpAll(int diagnostics)
{
    if (!request(diagnostics, std::nullopt))
        return std::nullopt;
    std::vector<UnixSocket> sockets;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = ::recv(diagnostics, buffer.data(), buffer.size(), MSG_TRUNC);
        if (got <= 0 || std::size_t(got) > buffer.size())
            return std::nullopt;
        const std::string_view reply(buffer.data(), std::size_t(got));
        if (readAt<nlmsghdr>(reply, 0).nlmsg_seq != 0)
            return std::nullopt;
        const DiagReply read = parseUnixDiag(reply, sockets);
        if (read == DiagReply::failed)
            return std::nullopt;
        if (read == DiagReply::done)
            break;
    }
    std::map<std::uint32_t, UnixSocket> byInode;
    for (auto& socket : sockets)
        byInode.emplace(socket.inode, std::move(socket));
    return byInode;
}

// A descriptor of the socket's kind the kernel names, such as "UNIX", "UNIX-STREAM", "TCP".
Text socketKind(const std::filesystem::path& link)
{
    char kind[64];
    const ssize_t got = ::getxattr(link.c_str(), "system.sockprotoname", kind, sizeof kind);
    if (got < 0)
        return {stateOf(errno), {}};
    return {Read::ok, std::string(kind, strnlen(kind, std::size_t(got)))};
}

// A user may enter the network namespace of the user's own container only from inside the user namespace
// that owns it, which a process of several threads cannot join: a forked child joins both, makes the
// socket there and hands it back.
// One byte, with room for a descriptor beside it.
struct PassedDescriptor {
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] {};
    char byte = 0;
    iovec data{&byte, 1};
    msghdr message {};
    PassedDescriptor()
    {
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
    }
    PassedDescriptor(const PassedDescriptor&) = delete;
    PassedDescriptor& operator=(const PassedDescriptor&) = delete;
};

FileDescriptor madeInOwnersNamespace(int space)
{
    const FileDescriptor owner(::ioctl(space, NS_GET_USERNS));
    int pair[2];
    if (!owner || ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return FileDescriptor();
    const FileDescriptor ours(pair[0]);
    FileDescriptor theirs(pair[1]);
    const pid_t child = ::fork();
    if (child == 0) {
        int made = -1;
        if (::setns(owner.get(), CLONE_NEWUSER) == 0 && ::setns(space, CLONE_NEWNET) == 0)
            made = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
        PassedDescriptor passed;
        if (made >= 0) {
            cmsghdr* header = CMSG_FIRSTHDR(&passed.message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(header), &made, sizeof made);
        } else {
            passed.message.msg_control = nullptr;
            passed.message.msg_controllen = 0;
        }
        ::sendmsg(pair[1], &passed.message, MSG_NOSIGNAL);
        ::_exit(0);
    }
    theirs = FileDescriptor();
    if (child < 0)
        return FileDescriptor();
    PassedDescriptor passed;
    FileDescriptor made;
    if (::recvmsg(ours.get(), &passed.message, MSG_CMSG_CLOEXEC) == 1)
        if (const cmsghdr* header = CMSG_FIRSTHDR(&passed.message);
            header && header->cmsg_type == SCM_RIGHTS && header->cmsg_len == CMSG_LEN(sizeof(int))) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
            made = FileDescriptor(fd);
        }
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return made;
}

FileDescriptor openBelow(int at, const std::string& name, std::uint64_t resolve)
{
    return openInside(at, name, O_PATH | O_NOFOLLOW, resolve | RESOLVE_NO_MAGICLINKS);
}

} // namespace

DiagReply parseUnixDiag(std::string_view reply, std::vector<UnixSocket>& into)
{
    std::size_t at = 0;
    while (at < reply.size()) {
        if (reply.size() - at < NLMSG_HDRLEN)
            return DiagReply::failed;
        const auto header = readAt<nlmsghdr>(reply, at);
        if (header.nlmsg_len < NLMSG_HDRLEN || header.nlmsg_len > reply.size() - at)
            return DiagReply::failed;
        const std::string_view payload = reply.substr(at + NLMSG_HDRLEN, header.nlmsg_len - NLMSG_HDRLEN);
        if (header.nlmsg_type == NLMSG_DONE)
            return DiagReply::done;
        if (header.nlmsg_type != SOCK_DIAG_BY_FAMILY)
            return DiagReply::failed;
        auto socket = parseMessage(payload);
        if (!socket)
            return DiagReply::failed;
        into.push_back(std::move(*socket));
        at += NLMSG_ALIGN(header.nlmsg_len);
    }
    return DiagReply::more;
}

int UnixSocketQueries::own(Read& state)
{
    if (!own_)
        own_ = diagnosticsSocket();
    if (!*own_)
        state = Read::failed;
    return own_->get();
}

int UnixSocketQueries::diagnosticsIn(const std::filesystem::path& task, Read& state)
{
    const Text key = readLink(task / "ns/net");
    if (!ownKey_)
        ownKey_ = readLink("/proc/thread-self/ns/net");
    if (key.state != Read::ok || ownKey_->state != Read::ok) {
        state = key.state == Read::gone ? Read::gone : Read::failed;
        return -1;
    }
    if (key.bytes == ownKey_->bytes)
        return own(state);
    if (const auto known = byNamespace_.find(key.bytes); known != byNamespace_.end()) {
        if (!known->second)
            state = Read::failed;
        return known->second.get();
    }
    // Held open, the namespace is the one the link named only if it still does.
    const FileDescriptor space(::open((task / "ns/net").c_str(), O_RDONLY | O_CLOEXEC));
    FileDescriptor made;
    if (space && readLink(task / "ns/net").bytes == key.bytes) {
        // Only the calling thread enters a namespace; the socket stays in it after the thread ends.
        try {
            std::thread([&] {
                if (::setns(space.get(), CLONE_NEWNET) == 0)
                    made = diagnosticsSocket();
            }).join();
        } catch (const std::system_error&) {
        }
        if (!made && ::geteuid() != 0)
            made = madeInOwnersNamespace(space.get());
    }
    const int fd = made.get();
    if (fd < 0)
        state = Read::failed;
    byNamespace_.emplace(key.bytes, std::move(made));
    return fd;
}

UnixSocketQueries::Found UnixSocketQueries::find(const std::filesystem::path& task, const std::filesystem::path& link,
                                                 std::uint32_t inode)
{
    Read state = Read::ok;
    const int theirs = diagnosticsIn(task, state);
    if (state == Read::gone)
        return {Read::gone, {}};
    // The namespace's table is read once; a socket not in it may be newer, or of another kind.
    if (theirs >= 0) {
        auto [table, unread] = tables_.try_emplace(theirs);
        if (unread)
            table->second = dumpAll(theirs);
        if (table->second)
            if (const auto known = table->second->find(inode); known != table->second->end())
                return {Read::ok, known->second};
    }
    const Text kind = socketKind(link);
    if (kind.state != Read::ok)
        return {kind.state == Read::gone ? Read::gone : Read::failed, {}};
    if (!kind.bytes.starts_with("UNIX"))
        return {Read::ok, {}};
    if (theirs >= 0) {
        Found found = askFor(theirs, inode);
        if (found.state != Read::ok || found.socket)
            return found;
    }
    state = Read::ok;
    if (const int ours = own(state); ours >= 0 && ours != theirs) {
        Found found = askFor(ours, inode);
        if (found.state != Read::ok || found.socket)
            return found;
    }
    // A unix socket of a namespace we cannot enter, or gone meanwhile.
    return {Read::failed, {}};
}

std::vector<FileDescriptor> socketFileCandidates(const std::filesystem::path& task, const std::string& name)
{
    std::vector<FileDescriptor> found;
    if (name.empty() || name.front() == '\0')
        return found;
    if (name.starts_with("/proc/")) {
        // "/proc/self/fd/N/rest", as bound by a process whose folder's path is too long for an address:
        // the holder's descriptor N, if it still is that folder.
        const std::string_view rest = std::string_view(name).substr(6);
        const std::size_t fd = rest.find("/fd/");
        if (fd == std::string_view::npos)
            return found;
        const std::string_view after = rest.substr(fd + 4);
        std::uint32_t number = 0;
        const auto [end, error] = std::from_chars(after.data(), after.data() + after.size(), number);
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
    std::set<std::string> folders;
    for (const auto number : *fds) {
        const Text held = readLink(task / "fd" / std::to_string(number));
        if (held.state != Read::ok || !held.bytes.starts_with('/') || held.bytes.ends_with(deletedMark))
            continue;
        // The held file may be the folder itself, or lie in it.
        folders.insert(held.bytes);
        folders.insert(std::filesystem::path(held.bytes).parent_path().native());
    }
    for (const auto& folder : folders)
        if (auto file = openBelow(root.get(), folder + "/" + below, RESOLVE_IN_ROOT))
            found.push_back(std::move(file));
    return found;
}

namespace {

class SocketCollector : public WalkVisitor {
public:
    WalkAction visit(const WalkEntry& entry) override
    {
        // Whatever lies under a mount point is out of reach here.
        if (entry.onOtherMount) {
            complete = false;
            return WalkAction::skip;
        }
        if (S_ISSOCK(entry.status.stat.st_mode))
            sockets.insert(static_cast<std::uint32_t>(entry.status.stat.st_ino));
        return entry.status.isDirectory() ? WalkAction::enter : WalkAction::skip;
    }
    void fail(std::string_view, const SystemCallError&) override { complete = false; }

    std::set<std::uint32_t> sockets;
    bool complete = true;
};

} // namespace

std::optional<std::set<std::uint32_t>> socketFilesIn(const std::string& real, const Identity& folder)
{
    auto root = openFolderAt(AT_FDCWD, real.c_str());
    if (!root)
        return std::nullopt;
    const auto status = statusAt(root->get(), "");
    if (!status || Identity{status->stat.st_dev, status->stat.st_ino} != folder)
        return std::nullopt;
    SocketCollector collector;
    if (walkTree(std::move(*root), real, collector, WalkOptions{}) != WalkEnd::complete || !collector.complete)
        return std::nullopt;
    return std::move(collector.sockets);
}

} // namespace sorvaline::inuse
