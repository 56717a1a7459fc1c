#include "platform/linux/NetworkNamespaces.h"

#include "platform/linux/SocketDiagnostics.h"

#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <linux/nsfs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace sorvaline::inuse {

namespace {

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
    // Only the user namespace's owner may join it: a child for any other would fail, at a fork's cost.
    uid_t ownerUid = 0;
    if (!owner || ::ioctl(owner.get(), NS_GET_OWNER_UID, &ownerUid) != 0 || ownerUid != ::geteuid())
        return FileDescriptor();
    int pair[2];
    if ( ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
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

} // namespace

FileDescriptor diagnosticsByThread(int space)
{
    FileDescriptor made;
    // Only the calling thread enters a namespace; the socket stays in it after the thread ends.
    try {
        std::thread([&] {
            if (::setns(space, CLONE_NEWNET) == 0)
                made = diagnosticsSocket();
        }).join();
    } catch (const std::system_error&) {
    }
    return made;
}

FileDescriptor diagnosticsByChild(int space)
{
    return ::geteuid() == 0 ? FileDescriptor() : madeInOwnersNamespace(space);
}

} // namespace sorvaline::inuse
