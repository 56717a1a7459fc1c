#include "platform/linux/SocketVerdicts.h"

#include "files/FileStatus.h"
#include "platform/linux/SocketFiles.h"
#include "platform/linux/UnixTextTable.h"

#include <cerrno>
#include <charconv>
#include <iterator>
#include <sys/stat.h>

namespace sorvaline::inuse {

using namespace proc;

Verdict SocketVerdicts::judge(const std::filesystem::path& link, const std::string& name)
{
    std::uint32_t inode = 0;
    const auto digits = std::string_view(name).substr(8);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), inode);
    if (error != std::errc() || std::string_view(end, digits.data() + digits.size()) != "]")
        return Verdict::failed;
    // A socket's file is never the asked regular file, nor lies below it.
    if (!folder_)
        return Verdict::clear;
    const auto task = link.parent_path().parent_path();
    auto found = sockets_.find(task, link, inode, false);
    // A namespace only a forked child may enter: the kernel may tell as much without one.
    if (found.state == Read::failed && found.unentered) {
        if (const auto settled = byKernel(link, inode))
            return *settled;
        found = sockets_.find(task, link, inode, true);
        if (found.state == Read::failed && found.unentered)
            return byText(link, inode);
    }
    if (found.state != Read::ok)
        return verdictOf(found.state);
    // Not a unix socket, or one bound to no file (unbound, or abstract).
    if (!found.socket || !found.socket->file || !regions_.relevant(found.socket->file->device))
        return Verdict::clear;
    const auto key = std::pair{found.socket->file->device, found.socket->file->inode};
    if (const auto known = known_.find(key); known != known_.end())
        return known->second;
    const Verdict verdict = boundFileOf(link, *found.socket);
    known_.emplace(key, verdict);
    return verdict;
}

// The kernel opens a socket's file for one who may administer its network namespace: a removed file lies
// in no folder, a moved one where it lies now. Else the file is found by its name where that name leads
// to it, its identity confirmed; one named nowhere else (its only link) lies where that name says. A file
// found neither way may lie anywhere on its file system.
Verdict SocketVerdicts::boundFileOf(const std::filesystem::path& link, const UnixSocket& socket)
{
    const Identity file = *socket.file;
    const auto same = [&](const FileDescriptor& candidate) -> std::optional<FileStatus> {
        const auto status = statusAt(candidate.get(), "");
        if (!status || !S_ISSOCK(status->stat.st_mode) || static_cast<std::uint32_t>(status->stat.st_ino) != file.inode)
            return std::nullopt;
        return *status;
    };
    if (const auto settled = openedByKernel(link, socket.inode, file.inode))
        return *settled;
    const auto task = link.parent_path().parent_path();
    const std::string name = socket.name.value_or(std::string());
    for (const auto& find : {socketFileCandidates, socketFilesBesideHeld}) {
        for (const auto& candidate : find(task, name)) {
            const auto status = same(candidate);
            const auto place = status ? spaces_.placeDescriptor(candidate.get()) : std::nullopt;
            if (!place || place->device != file.device)
                continue;
            const Verdict verdict = regions_.judge(*place);
            if (verdict != Verdict::clear || status->stat.st_nlink == 1)
                return verdict;
        }
    }
    return byListing(file);
}

// A file found by no name (renamed after bind, or removed) lies in the asked folder only if the folder lists
// its inode. Where anything else may show part of the folder on that file system, or the folder cannot be
// read whole, it is unplaced.
Verdict SocketVerdicts::byListing(const Identity& file)
{
    if (!folder_ || file.device != regions_.targetDevice() || !regions_.onlyTargetOn(file.device))
        return Verdict::failed;
    const auto* listed = sockets_.socketFilesIn(real_);
    // Only the low 32 bits are compared: a file that shares them may be another, and may not.
    return listed && !listed->contains(file.inode) ? Verdict::clear : Verdict::failed;
}

// Where the socket's own address says it is bound to no file, or the kernel opens its file for us. Without
// a copy of the socket, its holder's text table says so only on a line that cannot be another socket's
// name. Nothing where neither settles it.
std::optional<Verdict> SocketVerdicts::byKernel(const std::filesystem::path& link, std::uint32_t inode) const
{
    const FileDescriptor held = heldSocket(link, inode);
    if (const auto address = held ? boundAddress(held.get()) : std::nullopt)
        return address->kind == SocketAddress::file ? openedByKernel(link, inode, std::nullopt) : Verdict::clear;
    const Text table = readFile(link.parent_path().parent_path() / "net/unix");
    const TextSocket socket = table.state == Read::ok ? textSocket(table.bytes, inode) : TextSocket();
    return socket.kind == TextSocket::unbound ? std::optional(Verdict::clear) : std::nullopt;
}

// The socket's file as the kernel opens it (`fileInode`: the low 32 bits of its inode, where known): a
// removed one, or none at all, lies in no folder. Nothing where the kernel does not open it for us, or
// where another link of the file may lie elsewhere.
std::optional<Verdict> SocketVerdicts::openedByKernel(const std::filesystem::path& link, std::uint32_t inode,
                                                      std::optional<std::uint32_t> fileInode) const
{
    const FileDescriptor held = heldSocket(link, inode);
    if (!held)
        return std::nullopt;
    int error = 0;
    const FileDescriptor bound = boundFile(held.get(), error);
    if (!bound)
        return error == ENOENT && !fileInode ? std::optional(Verdict::clear) : std::nullopt;
    const auto status = statusAt(bound.get(), "");
    if (!status || !S_ISSOCK(status->stat.st_mode)
        || (fileInode && static_cast<std::uint32_t>(status->stat.st_ino) != *fileInode))
        return std::nullopt;
    if (status->stat.st_nlink == 0)
        return Verdict::clear;
    const auto verdict = placed(bound.get());
    if (verdict && (*verdict != Verdict::clear || status->stat.st_nlink == 1))
        return verdict;
    return std::nullopt;
}

// A socket of a network namespace we may not enter: its own address says whether it is bound, and to which
// name; where it cannot be copied, its holder's own text table, every way a name may run on there. A name
// is only a hint: one that could lie in the asked folder, or whose file cannot be found, leaves the socket
// unplaced, on its file system alone.
Verdict SocketVerdicts::byText(const std::filesystem::path& link, std::uint32_t inode)
{
    const auto task = link.parent_path().parent_path();
    std::vector<std::string> names;
    const FileDescriptor held = heldSocket(link, inode);
    if (const auto address = held ? boundAddress(held.get()) : std::nullopt) {
        if (address->kind != SocketAddress::file)
            return Verdict::clear;
        names.push_back(address->name);
    } else {
        const Text table = readFile(task / "net/unix");
        if (table.state != Read::ok)
            return table.state == Read::gone ? Verdict::clear : Verdict::failed;
        TextSocket socket = textSocket(table.bytes, inode);
        if (socket.kind == TextSocket::unbound)
            return Verdict::clear;
        // An abstract name and a file's name that starts with '@' print alike.
        if (socket.kind == TextSocket::unknown || socket.name.starts_with('@'))
            return Verdict::failed;
        names.push_back(std::move(socket.name));
        std::ranges::move(socket.longer, std::back_inserter(names));
    }
    Verdict worst = Verdict::clear;
    for (const auto& name : names) {
        // A relative name was relative to a working folder of then; "/proc/self/fd/N/" to a descriptor of then.
        if (!name.starts_with('/') || name.starts_with("/proc/"))
            return Verdict::failed;
        take(worst, byName(task, name));
    }
    return worst;
}

Verdict SocketVerdicts::byName(const std::filesystem::path& task, const std::string& name) const
{
    for (const auto& file : socketFileCandidates(task, name)) {
        const auto status = statusAt(file.get(), "");
        if (!status || !S_ISSOCK(status->stat.st_mode))
            continue;
        // Found where the name says: which socket's file it is, nothing tells.
        const auto verdict = placed(file.get());
        return verdict == Verdict::clear ? Verdict::clear : Verdict::failed;
    }
    // Gone from its name: removed, or moved within the file system of the folder it was bound in.
    const std::string folder = std::filesystem::path(name).parent_path().native();
    for (const auto& found : socketFileCandidates(task, folder)) {
        const auto status = statusAt(found.get(), "");
        const auto place = status && status->isDirectory() ? spaces_.placeDescriptor(found.get()) : std::nullopt;
        if (place && !regions_.relevant(place->device))
            return Verdict::clear;
    }
    return Verdict::failed;
}

std::optional<Verdict> SocketVerdicts::placed(int fd) const
{
    const auto place = spaces_.placeDescriptor(fd);
    if (!place)
        return std::nullopt;
    return regions_.judge(*place);
}

} // namespace sorvaline::inuse
