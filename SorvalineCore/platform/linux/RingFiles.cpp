#include "platform/linux/RingFiles.h"

#include "system/MountTable.h"

namespace sorvaline::inuse {

std::optional<std::vector<std::string>> ringFileNames(std::string_view fdinfo)
{
    constexpr std::string_view key = "UserFiles:";
    std::size_t at = fdinfo.starts_with(key) ? 0 : fdinfo.find("\n" + std::string(key));
    if (at == std::string_view::npos)
        return std::nullopt;
    std::vector<std::string> names;
    at = fdinfo.find('\n', at + 1);
    while (at != std::string_view::npos && at + 1 < fdinfo.size()) {
        const std::size_t start = at + 1;
        at = fdinfo.find('\n', start);
        const std::string_view line = fdinfo.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        // Slots past 9999 fill the field: no blank before them.
        const std::size_t digits = line.find_first_not_of(' ');
        std::size_t end = digits;
        while (end < line.size() && line[end] >= '0' && line[end] <= '9')
            ++end;
        if (digits == std::string_view::npos || end == digits || line.substr(end, 2) != ": ")
            break;
        names.push_back(decodeMountField(line.substr(end + 2)));
    }
    return names;
}

} // namespace sorvaline::inuse
