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
    const char* end = fdinfo.data() + fdinfo.size();
    if (value == std::string_view::npos || std::from_chars(fdinfo.data() + value, end, slots.size).ec != std::errc())
        return std::nullopt;
    at = fdinfo.find('\n', at + 1);
    while (at != std::string_view::npos && at + 1 < fdinfo.size()) {
        const std::size_t start = at + 1;
        at = fdinfo.find('\n', start);
        const std::string_view line = fdinfo.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        // Slots past 9999 fill the field: no blank before them.
        const std::size_t digits = line.find_first_not_of(' ');
        std::size_t stop = digits;
        while (stop < line.size() && line[stop] >= '0' && line[stop] <= '9')
            ++stop;
        if (digits == std::string_view::npos || stop == digits || line.substr(stop, 2) != ": ")
            break;
        const std::string_view name = line.substr(stop + 2);
        slots.names.push_back(name.starts_with('/') ? decodeMountField(name) : std::string(name));
    }
    return slots;
}

} // namespace sorvaline::inuse
