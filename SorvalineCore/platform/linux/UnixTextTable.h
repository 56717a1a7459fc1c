#pragma once
// The text table of a network namespace's unix sockets (/proc/PID/net/unix), read where that namespace
// cannot be entered to ask the kernel's diagnostics. Its lines are a hint that other processes shape: a
// bound name may hold a line feed, which starts a line of its own that may look like any socket's.
#include <cstdint>
#include <string>
#include <string_view>

namespace sorvaline::inuse {

struct TextSocket {
    // unknown: listed other than once, or its line or the one after it does not parse whole (its name
    // may go on there).
    enum Kind { unbound, named, unknown } kind = unknown;
    // As printed: an abstract name starts with '@', which is also how a name bound as "@…" prints.
    std::string name;
};

TextSocket textSocket(std::string_view table, std::uint32_t inode);

} // namespace sorvaline::inuse
