/*
 * Parses the kernel's mount table and answers which mount holds a path. Text passes from read to
 * parse, which drops each line that parseLine refuses and keeps the rest in file order, an order
 * that holding relies on. Fields are split first and decoded afterwards, so an escaped space or
 * comma never acts as a separator.
 */
#include "system/MountTable.h"

#include "files/PathRelations.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace sorvaline {

namespace {

// The kernel writes one space between fields and escapes every space within one, so a field may be
// empty (a mount whose source is ""): blanks are never collapsed.
std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = line.find(' ', at);
        fields.push_back(line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos)
            return fields;
        at = end + 1;
    }
}

template <typename T> bool parseNumber(std::string_view text, T& out)
{
    // The end check refuses trailing characters: "12x" fails instead of giving 12.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc{} && end == text.data() + text.size();
}

bool isOctal(char c) { return c >= '0' && c <= '7'; }

std::vector<std::string> components(const std::filesystem::path& path)
{
    std::vector<std::string> out;
    // A trailing slash leaves an empty last part; skipping it makes "/mnt/" and "/mnt" both give
    // "/" and "mnt".
    for (const auto& part : path.lexically_normal()) {
        if (!part.empty())
            out.push_back(part.string());
    }
    return out;
}

std::optional<MountTable::Entry> parseLine(std::string_view line)
{
    const auto fields = splitFields(line);
    // Six fixed fields, optional tagged fields, the "-" separator, then type, source and options.
    std::size_t separator = 6;
    // With one tagged field the separator is at index 7 and the line must have 11 fields. Without
    // a separator the index is at or past the end, so the count check fails before any field
    // behind it is read.
    while (separator < fields.size() && fields[separator] != "-")
        ++separator;
    // Only the source after the separator may be empty; exactly type, source and options follow it.
    if (separator + 4 != fields.size()
        || std::any_of(fields.begin(), fields.begin() + std::ptrdiff_t(separator), [](auto f) { return f.empty(); })
        || fields[separator + 1].empty())
        return std::nullopt;

    MountTable::Entry entry;
    const std::string_view device = fields[2];
    const std::size_t colon = device.find(':');
    if (!parseNumber(fields[0], entry.mountID) || !parseNumber(fields[1], entry.parentID)
        || colon == std::string_view::npos || !parseNumber(device.substr(0, colon), entry.major)
        || !parseNumber(device.substr(colon + 1), entry.minor))
        return std::nullopt;
    entry.root = decodeMountField(fields[3]);
    entry.mountPoint = decodeMountField(fields[4]);
    if (!entry.mountPoint.is_absolute())
        return std::nullopt;
    entry.fileSystemType = decodeMountField(fields[separator + 1]);
    entry.source = decodeMountField(fields[separator + 2]);
    // Left escaped, because mountOptions splits at commas before it decodes; decoding here would
    // let an escaped comma cut an option in two.
    entry.superOptions = std::string(fields[separator + 3]);
    return entry;
}

} // namespace

std::string decodeMountField(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash without three octal digits after it is kept as it stands. "\040" gives 4 <<
        // 3 = 32, a space.
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2])
            && isOctal(field[i + 3])) {
            out.push_back(char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

std::vector<MountOption> mountOptions(std::string_view options)
{
    std::vector<MountOption> out;
    std::size_t start = 0;
    while (start < options.size()) {
        // The last option has no comma after it: its end is clamped to the text's size, and the
        // next start lies past it, which ends the loop.
        const std::size_t end = std::min(options.find(',', start), options.size());
        const std::string_view option = options.substr(start, end - start);
        start = end + 1;
        if (option.empty())
            continue;
        // Only the first equals sign divides: "a=b=c" is "a" with the value "b=c", "a=" has an
        // empty value and "a" has none.
        const std::size_t equals = option.find('=');
        if (equals == std::string_view::npos)
            out.push_back({decodeMountField(option), std::nullopt});
        else
            out.push_back({decodeMountField(option.substr(0, equals)), decodeMountField(option.substr(equals + 1))});
    }
    return out;
}

MountTable MountTable::parse(std::string_view text)
{
    std::vector<Entry> entries;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // A last line without a newline is parsed too.
        if (end == std::string_view::npos)
            end = text.size();
        if (auto entry = parseLine(text.substr(at, end - at)))
            entries.push_back(std::move(*entry));
        at = end + 1;
    }
    return MountTable(std::move(entries));
}

std::optional<MountTable> MountTable::read(const std::filesystem::path& file)
{
    // The kernel's proc files report no size, so read until the end rather than by size.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return parse(text.str());
}

const MountTable::Entry* MountTable::holding(const std::filesystem::path& path) const
{
    const auto target = components(path);
    const Entry* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& entry : entries_) {
        const auto point = components(entry.mountPoint);
        if (!componentsStartWith(target, point))
            continue;
        // The deepest mount point wins: for "/home/x", "/home" with 2 components beats "/" with 1.
        // On a tie the later entry wins, since a mount placed over another at the same point hides
        // it.
        if (!best || point.size() >= bestLength) {
            best = &entry;
            bestLength = point.size();
        }
    }
    // Null when no mount point contains the path; otherwise it points into this table's entries
    // and must not outlive them.
    return best;
}

bool MountTable::sameFileSystem(const Entry& a, const Entry& b)
{
    // Equal device numbers settle it; different ones still leave the comparison by source and
    // type.
    if (a.major == b.major && a.minor == b.minor)
        return true;
    // Sources such as "tmpfs" or "none" name no device: two such mounts are two file systems.
    return a.source.starts_with('/') && a.source == b.source && a.fileSystemType == b.fileSystemType;
}

} // namespace sorvaline
