/*
 * Turns mount tables and unit files into one list of absolute, normalised paths. The tables are
 * read first and then the units, each text going through its own parser, and the results are
 * appended in that order, duplicates included. An entry without a usable path is skipped, but a
 * read error not known to be harmless discards the whole list.
 */
#include "system/DeclaredMounts.h"

#include "files/DirectoryStream.h"
#include "files/RegularFile.h"
#include "system/MountTable.h"

#include <QByteArray>

#include <cerrno>
#include <string>

namespace sorvaline {

namespace {

constexpr std::size_t largestTable = 1 << 20;

// The views point into `text`, which must outlive them. A final newline adds no empty line:
// "a\nb\n" gives "a" and "b".
std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const auto end = text.find('\n');
        out.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return out;
}

std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

// Absent is fine, unreadable is not.
std::optional<std::optional<QByteArray>> readIfThere(const std::filesystem::path& file)
{
    auto read = readRegularFile(file, largestTable);
    if (!read)
        return std::nullopt;
    // Two levels of optional: the outer one is empty when the read failed, the inner one when
    // there was no file.
    return std::move(*read);
}

} // namespace

std::vector<std::filesystem::path> fileSystemTableMountPoints(std::string_view text)
{
    std::vector<std::filesystem::path> out;
    for (const std::string_view line : lines(text)) {
        const auto parts = fields(line);
        if (parts.size() < 2 || parts[0].starts_with('#'))
            continue;
        // Decoded only after the split, so an escaped space stays inside its field:
        // "/mnt/my\040disk" is one field and becomes "/mnt/my disk".
        const std::filesystem::path where = decodeMountField(parts[1]);
        const std::string type = parts.size() > 2 ? std::string(parts[2]) : std::string();
        // "none" is dropped as a path that is not absolute; the type check catches swap entries
        // that do give an absolute path.
        if (!where.is_absolute() || type == "swap")
            continue;
        out.push_back(where.lexically_normal());
    }
    return out;
}

std::optional<std::filesystem::path> mountUnitWhere(std::string_view text)
{
    for (std::string_view line : lines(text)) {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.remove_suffix(1);
        if (!line.starts_with("Where="))
            continue;
        std::string_view value = line.substr(6);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        const std::filesystem::path where{std::string(value)};
        // A relative or empty value does not end the search; the first absolute one wins.
        if (where.is_absolute())
            return where.lexically_normal();
    }
    return std::nullopt;
}

std::optional<std::vector<std::filesystem::path>> declaredMountPoints(const std::vector<std::filesystem::path>& tables,
                                                                      const std::vector<std::filesystem::path>& unitFolders)
{
    std::vector<std::filesystem::path> out;
    for (const auto& table : tables) {
        const auto text = readIfThere(table);
        if (!text)
            return std::nullopt;
        if (*text) {
            const auto points = fileSystemTableMountPoints(std::string_view((*text)->constData(), std::size_t((*text)->size())));
            out.insert(out.end(), points.begin(), points.end());
        }
    }
    for (const auto& folder : unitFolders) {
        const auto names = listNames(folder, FollowLinks::yes);
        if (!names) {
            // No folder at this path means no units to read, so the remaining folders still count.
            if (names.error().error == ENOENT || names.error().error == ENOTDIR)
                continue;
            return std::nullopt;
        }
        for (const std::string& name : *names) {
            if (!name.ends_with(".mount"))
                continue;
            const auto text = readRegularFile(folder / name, largestTable);
            // A masked unit is a link to /dev/null, which is no regular file: it mounts nothing.
            if (!text && text.error().error == EINVAL)
                continue;
            if (!text)
                return std::nullopt;
            // An empty inner value means the file was not there when read, for example because it
            // was removed after the listing; it adds nothing.
            if (*text)
                if (auto where = mountUnitWhere(std::string_view((*text)->constData(), std::size_t((*text)->size()))))
                    out.push_back(std::move(*where));
        }
    }
    return out;
}

} // namespace sorvaline
