#include "platform/linux/UnixTextTable.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <utility>
#include <vector>

namespace sorvaline::inuse {

namespace {

// The longest address a socket may be bound to, as the table prints it.
constexpr std::size_t longestAddress = 108;

struct Line {
    std::uint32_t inode = 0;
    std::optional<std::string_view> name; // none: unbound
};

bool hexField(std::string_view& rest, std::size_t digits, char after)
{
    if (rest.size() <= digits || rest[digits] != after)
        return false;
    for (std::size_t i = 0; i < digits; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(rest[i])))
            return false;
    rest.remove_prefix(digits + 1);
    return true;
}

// "%pK: %08X %08X %08X %04X %02X %5lu", then " " and the name where the socket is bound.
std::optional<Line> parseLine(std::string_view rest)
{
    const std::size_t colon = rest.find(':');
    if (colon == 0 || colon > 16 || !hexField(rest, colon, ':') || !rest.starts_with(' '))
        return std::nullopt;
    rest.remove_prefix(1);
    for (const std::size_t digits : {8, 8, 8, 4, 2})
        if (!hexField(rest, digits, ' '))
            return std::nullopt;
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos || start > 4)
        return std::nullopt;
    rest.remove_prefix(start);
    Line line;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), line.inode);
    if (error != std::errc() || end == rest.data())
        return std::nullopt;
    rest.remove_prefix(std::size_t(end - rest.data()));
    if (!rest.empty()) {
        if (rest.front() != ' ')
            return std::nullopt;
        line.name = rest.substr(1);
    }
    return line;
}

} // namespace

TextSocket textSocket(std::string_view table, std::uint32_t inode)
{
    std::vector<std::string_view> texts;
    std::vector<std::optional<Line>> lines;
    bool header = true;
    while (!table.empty()) {
        const std::size_t feed = table.find('\n');
        const std::string_view text = table.substr(0, feed);
        table.remove_prefix(feed == std::string_view::npos ? table.size() : feed + 1);
        if (std::exchange(header, false)) {
            if (!text.starts_with("Num "))
                return {};
            continue;
        }
        texts.push_back(text);
        lines.push_back(parseLine(text));
    }
    // Which lines start a socket's own line whichever way the names run on: the first does, and after a
    // socket's line the next may start, or, after a name, any line its address could still reach.
    const std::size_t count = lines.size();
    std::vector<bool> mayStart(count + 1, false);
    std::vector<bool> mayGoOn(count, false);
    std::vector<std::size_t> reach(count, 0);
    if (count > 0)
        mayStart[0] = true;
    for (std::size_t i = 0; i < count; ++i) {
        if (!mayStart[i] || !lines[i])
            continue;
        std::size_t length = lines[i]->name ? lines[i]->name->size() : longestAddress;
        std::size_t next = i + 1;
        while (next < count && length + 1 + texts[next].size() <= longestAddress) {
            length += 1 + texts[next].size();
            mayGoOn[next] = true;
            mayStart[next] = true;
            ++next;
        }
        reach[i] = next - i - 1;
        mayStart[next] = true;
    }
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < count; ++i) {
        if (!lines[i] || lines[i]->inode != inode)
            continue;
        if (at)
            return {};
        at = i;
    }
    if (!at || mayGoOn[*at] || !mayStart[*at])
        return {};
    const Line& line = *lines[*at];
    // A line after it that is no socket's is its name going on.
    if (line.name && *at + 1 < count && !lines[*at + 1])
        return {};
    if (!line.name)
        return {TextSocket::unbound, {}, {}};
    TextSocket socket{TextSocket::named, std::string(*line.name), {}};
    std::string name = socket.name;
    for (std::size_t k = 1; k <= reach[*at]; ++k) {
        name += '\n';
        name += texts[*at + k];
        socket.longer.push_back(name);
    }
    return socket;
}

} // namespace sorvaline::inuse
