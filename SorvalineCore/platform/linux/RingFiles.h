#pragma once
// The files registered with an io_uring, as the kernel lists them in the ring's fdinfo.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvaline::inuse {

// The table as listed: its size and the text of each slot line. Kernels since 6.14 list only the slots in
// use, each by its path from the reader's root (from the holder's namespace's root when that lies outside
// ours) with a space, tab, line feed or backslash of it in octal, or by a pseudo file's own name
// ("pipe:[N]", "socket:[N]", "anon_inode:[...]"). Older ones list every slot, an empty one as "<none>",
// the others by the last component of their name alone, as it is, unescaped.
struct RingSlots {
    std::uint32_t size = 0;
    std::vector<std::string> names; // a path decoded; any other name as listed, up to a line that is no slot's
    // Every line from the table's head to the part the kernel writes after it ("UserBufs:") is a slot's.
    bool whole = true;
    bool operator==(const RingSlots&) const = default;
};

// None when the kernel did not describe the ring: since 6.16 it leaves it out whole while the ring's lock is
// held elsewhere. Before that, it printed the table's size and skipped its slots: a size with no slot.
std::optional<RingSlots> ringSlots(std::string_view fdinfo);

} // namespace sorvaline::inuse
