#pragma once
// Unix sockets by identity, for the in-use check: what the kernel's socket diagnostics (sock_diag) say of
// a socket, asked in the network namespace it was made in, rather than the world-readable text table,
// whose lines a bound name can forge. A bound socket is known by the device and inode of its file; its
// name, the exact bytes given to bind, only suggests where to look for that file.
#include "files/FileDescriptor.h"
#include "platform/linux/ProcFiles.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sorvaline::inuse {

struct UnixSocket {
    std::uint32_t inode = 0; // the socket's own, as "socket:[N]" names it
    std::optional<std::string> name; // as bound: may be relative, or start with a zero byte (abstract)
    // The bound file: its device as the mount table gives it, and the low 32 bits of its inode, all the
    // kernel reports. None for a socket not bound to a file.
    std::optional<proc::Identity> file;
};

// One reply of the kernel to a unix sock_diag request: the sockets it describes are added to `into`.
enum class DiagReply { more, done, failed };
DiagReply parseUnixDiag(std::string_view reply, std::vector<UnixSocket>& into);

// Asks for sockets by inode, in the network namespace of the thread that holds them: the namespace is
// entered by a short-lived thread that makes the diagnostics socket there. One instance per thread.
class UnixSocketQueries {
public:
    struct Found {
        proc::Read state = proc::Read::ok;
        std::optional<UnixSocket> socket; // none with ok: not a unix socket
    };
    // The socket `inode` that the descriptor `link` of the thread `task` holds. A unix socket lives in the
    // namespace it was made in, which its holder may have left: ours is asked next.
    Found find(const std::filesystem::path& task, const std::filesystem::path& link, std::uint32_t inode);

private:
    // The diagnostics socket of the namespace of `task`, made once; none when it cannot be entered.
    int diagnosticsIn(const std::filesystem::path& task, proc::Read& state);
    int own(proc::Read& state);

    std::map<std::string, FileDescriptor> byNamespace_; // by the text of the namespace's link
    std::optional<FileDescriptor> own_;
    std::optional<proc::Text> ownKey_;
    // Each namespace's sockets, read whole once, by its diagnostics socket.
    std::map<int, std::optional<std::map<std::uint32_t, UnixSocket>>> tables_;
};

// Where a bound socket's file may lie, each opened without following its last component: its name from
// the holder's root, or from its working folder when relative; through its descriptor N when the name is
// "/proc/self/fd/N/…" (never through ours). Only the file's identity tells whether one is it.
std::vector<FileDescriptor> socketFileCandidates(const std::filesystem::path& task, const std::string& name);

// Where a server's socket file usually lies: beside the files its holder keeps open, or in the folders
// it keeps open, by the name's part below the folder it was bound in.
std::vector<FileDescriptor> socketFilesBesideHeld(const std::filesystem::path& task, const std::string& name);

// The low 32 bits of the inode of every socket file in the folder `real`, which must be the file
// `folder`; none when some of it could not be read, or a mount hides part of it.
std::optional<std::set<std::uint32_t>> socketFilesIn(const std::string& real, const proc::Identity& folder);

} // namespace sorvaline::inuse
