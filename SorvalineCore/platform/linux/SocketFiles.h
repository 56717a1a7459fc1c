#pragma once
// Where a bound unix socket's file lies, for the in-use check: the kernel reports only its device and
// inode, and the name it was bound by, which suggests where to look.
#include "files/FileDescriptor.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvaline::inuse {

// Where a bound socket's file may lie, each opened without following its last component: its name from
// the holder's root, or from its working folder when relative; through its descriptor N when the name is
// "/proc/self/fd/N/…" (never through ours). Only the file's identity tells whether one is it.
std::vector<FileDescriptor> socketFileCandidates(const std::filesystem::path& task, const std::string& name);

// Where a server's socket file usually lies: beside the files its holder keeps open, or in the folders
// it keeps open, by the name's part below the folder it was bound in.
std::vector<FileDescriptor> socketFilesBesideHeld(const std::filesystem::path& task, const std::string& name);

// A socket a process holds, by its descriptor `link` ("<proc>/<pid>/task/<tid>/fd/<n>"), copied to us as
// a debugger may copy it: none where the kernel does not let us, or where it is not the socket `inode`.
FileDescriptor heldSocket(const std::filesystem::path& link, std::uint32_t inode);

// The file a unix socket is bound to, opened by the kernel wherever it lies now, however named; only for
// one who may administer the socket's network namespace. None otherwise (`error` EPERM), or when it is
// bound to none (ENOENT).
FileDescriptor boundFile(int socket, int& error);

// A unix socket's own address, exactly as bind gave it: whatever a table prints of it, this is its.
struct SocketAddress {
    enum Kind { unbound, abstract, file } kind = unbound;
    std::string name; // for a file: the name bind was given, relative or not
};
// None when it cannot be told.
std::optional<SocketAddress> boundAddress(int socket);

} // namespace sorvaline::inuse
