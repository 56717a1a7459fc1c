/*
 * Asks the kernel over a netlink socket for Unix sockets' names and the device and inode of the
 * files they are bound to. askFor queries one inode and dumpAll every socket; both send through
 * request, check the sequence number that comes back and hand the bytes to parseUnixDiag, which
 * walks the messages while parseMessage walks the attributes of each. A malformed or cut reply
 * fails the whole query rather than giving a partial list.
 */
#include "platform/linux/SocketDiagnostics.h"

#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>

namespace sorvaline::inuse {

using namespace proc;

namespace {

// The kernel's own device numbers: 12 bits of major above 20 of minor.
dev_t kernelDevice(std::uint32_t device) { return makedev(device >> 20, device & 0xfffff); }

// Copies the bytes out because a struct at this offset may not be aligned for its type. The length
// is not checked here: a whole T must lie at `at`.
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
        // A length of zero would keep the walk from advancing, and one below the header's four
        // bytes would wrap the subtraction below.
        if (attribute.nla_len < sizeof(nlattr) || at + attribute.nla_len > payload.size())
            return std::nullopt;
        const std::string_view value = payload.substr(at + NLA_HDRLEN, attribute.nla_len - NLA_HDRLEN);
        if (attribute.nla_type == UNIX_DIAG_NAME) {
            // Built from the view's length, so zero bytes are kept, such as the one that begins an
            // abstract name.
            socket.name = std::string(value);
        } else if (attribute.nla_type == UNIX_DIAG_VFS) {
            if (value.size() < sizeof(unix_diag_vfs))
                return std::nullopt;
            const auto vfs = readAt<unix_diag_vfs>(value, 0);
            socket.file = Identity{kernelDevice(vfs.udiag_vfs_dev), vfs.udiag_vfs_ino};
        }
        // Attributes start on four-byte boundaries: a name of 5 bytes gives a length of 9, and the
        // next attribute begins 12 bytes on.
        at += NLA_ALIGN(attribute.nla_len);
    }
    return socket;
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

} // namespace

// Sockets read before a failure stay in `into`. "more" means the bytes ran out without a closing
// message, which is also how the reply for a single inode ends.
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

FileDescriptor diagnosticsSocket()
{
    return FileDescriptor(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
}

// Gives ok with no socket when the kernel knows none of that inode, and failed when the reply
// settles nothing.
DiagAnswer askFor(int diagnostics, std::uint32_t inode)
{
    if (!request(diagnostics, inode))
        return {Read::failed, {}};
    alignas(nlmsghdr) char buffer[8192];
    // MSG_TRUNC makes recv return the datagram's full length, so one longer than the buffer is
    // noticed instead of being parsed cut short.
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
    // Any other error message fails in parseUnixDiag, since its type is not SOCK_DIAG_BY_FAMILY.
    if (parseUnixDiag(reply, sockets) == DiagReply::failed || sockets.size() != 1 || sockets.front().inode != inode)
        return {Read::failed, {}};
    return {Read::ok, std::move(sockets.front())};
}

std::optional<std::map<std::uint32_t, UnixSocket>> dumpAll(int diagnostics)
{
    if (!request(diagnostics, std::nullopt))
        return std::nullopt;
    std::vector<UnixSocket> sockets;
    std::vector<char> buffer(64 * 1024);
    // A dump may span several datagrams; only the closing message ends it well, and a failure
    // before that discards what was gathered.
    for (;;) {
        const ssize_t got = ::recv(diagnostics, buffer.data(), buffer.size(), MSG_TRUNC);
        if (got <= 0 || std::size_t(got) > buffer.size())
            return std::nullopt;
        const std::string_view reply(buffer.data(), std::size_t(got));
        // The dump was sent with number 0, while a late answer to askFor carries the inode it
        // asked for.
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

} // namespace sorvaline::inuse
