#include "platform/linux/RingFiles.h"

#include "system/MountTable.h"

#include <charconv>

namespace sorvaline::inuse {

std::optional<RingSlots> ringSlots(std::string_view fdinfo)
{
    constexpr std::string_view key = "UserFiles:";
    std::size_t at = fdinfo.starts_with(key) ? 0 : fdinfo.find("\n" + std::string(key));
    if (at == std::string_view::npos)
        return std::nullopt;
    RingSlots slots;
    const std::size_t value = fdinfo.find_first_not_of('\t', fdinfo.find(':', at) + 1);
    if (value == std::string_view::npos
        || std::from_chars(fdinfo.data() + value, fdinfo.data() + fdinfo.size(), slots.size).ec != std::errc())
        return std::nullopt;
    at = fdinfo.find('\n', at + 1);
    // A name may hold the next part's head too: the kernel's own comes last.
    const std::size_t next = fdinfo.rfind("\nUserBufs:");
    const std::size_t end = next == std::string_view::npos || next < at ? fdinfo.size() : next;
    while (at != std::string_view::npos && at + 1 < fdinfo.size()) {
        const std::size_t start = at + 1;
        at = fdinfo.find('\n', start);
        const std::string_view line = fdinfo.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        // Slots past 9999 fill the field: no blank before them.
        const std::size_t digits = line.find_first_not_of(' ');
        std::size_t stop = digits;
        while (stop < line.size() && line[stop] >= '0' && line[stop] <= '9')
            ++stop;
        if (digits == std::string_view::npos || stop == digits || line.substr(stop, 2) != ": ") {
            // Only the kernel's next part, begun on the line after the last slot's: an empty line before it
            // ends a name that ended in a line feed.
            slots.whole = start > end;
            break;
        }
        const std::string_view name = line.substr(stop + 2);
        slots.names.push_back(name.starts_with('/') ? decodeMountField(name) : std::string(name));
    }
    return slots;
}

} // namespace sorvaline::inuse
