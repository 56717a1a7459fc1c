#pragma once
// The text table of a network namespace's unix sockets (/proc/PID/net/unix), read where that namespace
// cannot be entered to ask the kernel's diagnostics and the socket cannot be asked itself. Its lines are a
// hint that other processes shape: a bound name may hold line feeds, which start lines of their own that
// may look like any socket's, up to the longest address a socket may have.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvaline::inuse {

struct TextSocket {
    // unknown: listed other than once, or on a line that may be part of another socket's name.
    enum Kind { unbound, named, unknown } kind = unknown;
    // As printed: an abstract name starts with '@', which is also how a name bound as "@…" prints.
    std::string name;
    // For a named one: the name as it may go on past its line feeds, over the lines after it.
    std::vector<std::string> longer;
};

TextSocket textSocket(std::string_view table, std::uint32_t inode);

} // namespace sorvaline::inuse
