#pragma once
// The kernel's socket diagnostics (sock_diag) for unix sockets: what it says of a socket, asked in the
// network namespace the socket was made in, rather than the world-readable text table, whose lines a bound
// name can forge. A bound socket is known by the device and inode of its file; its name, the exact bytes
// given to bind, only suggests where to look for that file.
#include "files/FileDescriptor.h"
#include "platform/linux/ProcFiles.h"

#include <cstdint>
#include <map>
#include <optional>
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

// A diagnostics socket of the calling thread's network namespace.
FileDescriptor diagnosticsSocket();

// One socket by inode: found, not there (nothing, with ok), or failed.
struct DiagAnswer {
    proc::Read state = proc::Read::ok;
    std::optional<UnixSocket> socket;
};
DiagAnswer askFor(int diagnostics, std::uint32_t inode);

// Every unix socket of the diagnostics socket's namespace, in one request.
std::optional<std::map<std::uint32_t, UnixSocket>> dumpAll(int diagnostics);

} // namespace sorvaline::inuse
