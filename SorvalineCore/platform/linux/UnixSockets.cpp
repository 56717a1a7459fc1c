/*
 * Finds what the kernel says of a unix socket by its inode, asking in the network namespace of the
 * task that holds it. find gets a diagnostics socket from diagnosticsIn, then tries that
 * namespace's table, a request for the one inode, and last our own namespace. Sockets, entered
 * namespaces and tables are kept between calls under one lock; the listing of a folder's socket
 * files has a lock of its own.
 */
#include "platform/linux/UnixSockets.h"

#include "platform/linux/FolderSocketFiles.h"
#include "platform/linux/NetworkNamespaces.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/xattr.h>
#include <utility>

namespace sorvaline::inuse {

using namespace proc;

namespace {

// A descriptor of the socket's kind the kernel names, such as "UNIX", "UNIX-STREAM", "TCP".
Text socketKind(const std::filesystem::path& link)
{
    char kind[64];
    const ssize_t got = ::getxattr(link.c_str(), "system.sockprotoname", kind, sizeof kind);
    if (got < 0)
        return {stateOf(errno), {}};
    return {Read::ok, std::string(kind, strnlen(kind, std::size_t(got)))};
}

} // namespace

int UnixSocketQueries::own(Read& state)
{
    // A failed opening is kept as well, so later calls report failed without another try. The
    // number returned stays owned by `own_`.
    if (!own_)
        own_ = diagnosticsSocket();
    if (!*own_)
        state = Read::failed;
    return own_->get();
}

int UnixSocketQueries::diagnosticsIn(const std::filesystem::path& task, Read& state, bool fork)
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
    // The entry stays even where entering fails, so each namespace is entered by thread once.
    // Holding `space` open also keeps the namespace alive, so its "net:[N]" cannot pass to another
    // one while it serves as the key.
    auto [known, fresh] = byNamespace_.try_emplace(key.bytes);
    Entered& entered = known->second;
    if (fresh) {
        // Held open, the namespace is the one the link named only if it still does.
        entered.space = FileDescriptor(::open((task / "ns/net").c_str(), O_RDONLY | O_CLOEXEC));
        if (entered.space && readLink(task / "ns/net").bytes != key.bytes)
            entered.space = FileDescriptor();
        if (entered.space)
            entered.diagnostics = diagnosticsByThread(entered.space.get());
    }
    // The exchange comes last, so `forked` is set only when a child is really used, and at most
    // once per namespace; a call without `fork` leaves that try to a later one.
    if (!entered.diagnostics && fork && entered.space && !std::exchange(entered.forked, true))
        entered.diagnostics = diagnosticsByChild(entered.space.get());
    if (!entered.diagnostics)
        state = Read::failed;
    return entered.diagnostics.get();
}

UnixSocketQueries::Found UnixSocketQueries::find(const std::filesystem::path& task, const std::filesystem::path& link,
                                                 std::uint32_t inode, bool fork)
{
    const std::lock_guard lock(mutex_);
    Read state = Read::ok;
    const int theirs = diagnosticsIn(task, state, fork);
    if (state == Read::gone)
        return {Read::gone, {}};
    // The namespace's table is read once; a socket not in it may be newer, or of another kind.
    if (theirs >= 0) {
        // The descriptor's number can serve as key because the descriptor stays open beside it. A
        // failed dump is kept as an empty table, and the single request below still gets its turn.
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
        DiagAnswer found = askFor(theirs, inode);
        if (found.state != Read::ok || found.socket)
            return {found.state, std::move(found.socket)};
    }
    Read ownState = Read::ok;
    // A socket belongs to the namespace it was made in, which need not be its holder's, as
    // descriptors can be passed on.
    if (const int ours = own(ownState); ours >= 0 && ours != theirs) {
        DiagAnswer found = askFor(ours, inode);
        if (found.state != Read::ok || found.socket)
            return {found.state, std::move(found.socket)};
    }
    // A unix socket of a namespace we cannot enter, or gone meanwhile.
    return {Read::failed, {}, theirs < 0};
}

const std::set<std::uint32_t>* UnixSocketQueries::socketFilesIn(const std::string& real)
{
    const std::lock_guard lock(walking_);
    // Only the first call's `real` is walked; later calls get that same result, or null again if
    // the walk failed.
    if (!socketFiles_)
        socketFiles_ = socketFileInodes(real);
    return *socketFiles_ ? &**socketFiles_ : nullptr;
}

} // namespace sorvaline::inuse
