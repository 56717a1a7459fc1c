/*
 * Turns diskutil's APFS property list into the volumes of a single container, or into no list when
 * something essential is missing. `list` runs the command and works out a device from the mount
 * source; `parse` screens the bytes, has libplist build a tree, picks a container and converts its
 * volumes. The `plist_t` handles passed between the helpers are borrowed from that tree, so they
 * stay valid only while the root held in `parse` lives. The returned volumes hold their own names,
 * roles and sizes.
 */
#include "system/APFSVolumes.h"

#include "system/FileSystemStats.h"

#include <QRegularExpression>

#include <plist/plist.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace sorvaline {

namespace {

// Meant for a root only: nodes returned by the dictionary and array getters belong to their
// parent, and freeing one here would free it twice.
struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistDeleter>;

// Null counts as a mismatch, so the result of looking up an absent key can be passed in directly.
bool isType(plist_t node, plist_type type) { return node && plist_get_node_type(node) == type; }

std::optional<QString> stringValue(plist_t node)
{
    if (!isType(node, PLIST_STRING))
        return std::nullopt;
    uint64_t length = 0;
    // The pointer refers to the node's own buffer, so there is nothing to free; fromUtf8 makes the
    // copy that outlives the tree.
    const char* text = plist_get_string_ptr(node, &length);
    return QString::fromUtf8(text, qsizetype(length));
}

// An array whose items are all dictionaries; anything else is none.
std::optional<std::vector<plist_t>> dictionaries(plist_t node)
{
    if (!isType(node, PLIST_ARRAY))
        return std::nullopt;
    std::vector<plist_t> out;
    const uint32_t count = plist_array_get_size(node);
    for (uint32_t i = 0; i < count; ++i) {
        plist_t item = plist_array_get_item(node, i);
        if (!isType(item, PLIST_DICT))
            return std::nullopt;
        out.push_back(item);
    }
    return out;
}

// One item that is not a string empties the whole list. The volume then counts as having no role:
// it cannot help identify the system's container, and a missing size merely drops it.
QStringList roles(plist_t volume)
{
    plist_t node = plist_dict_get_item(volume, "Roles");
    if (!isType(node, PLIST_ARRAY))
        return {};
    QStringList out;
    const uint32_t count = plist_array_get_size(node);
    for (uint32_t i = 0; i < count; ++i) {
        auto role = stringValue(plist_array_get_item(node, i));
        if (!role)
            return {};
        out.append(*role);
    }
    return out;
}

// A number read as a signed 64-bit integer; the property-list integer is stored as its unsigned bits.
std::optional<std::int64_t> integerValue(plist_t node)
{
    if (isType(node, PLIST_UINT)) {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // Values from 2^63 upwards turn negative, for example 2^64 - 1 becomes -1, and readVolumes
        // treats a negative size as a missing one.
        return std::int64_t(value);
    }
    if (isType(node, PLIST_REAL)) {
        double value = 0;
        plist_get_real_val(node, &value);
        // 2^63 is exact as a double but does not fit the integer, so the upper bound is exclusive
        // and the lower one inclusive. The range test must come before the cast, which is
        // undefined outside it. 4096.0 gives 4096; 1.5 gives none.
        constexpr double limit = 9223372036854775808.0; // 2^63
        if (std::isfinite(value) && std::trunc(value) == value && value >= -limit && value < limit)
            return std::int64_t(value);
    }
    return std::nullopt;
}

struct Container {
    std::optional<QString> reference;
    std::vector<plist_t> volumes;
};

std::optional<std::vector<plist_t>> containerVolumes(const std::vector<plist_t>& containers,
                                                     const std::optional<QString>& device)
{
    std::vector<Container> reduced;
    for (plist_t container : containers) {
        Container c;
        c.reference = stringValue(plist_dict_get_item(container, "ContainerReference"));
        // A malformed volume array becomes an empty one, so a single bad container does not
        // discard the others. It can still be chosen by its reference, and the result is then an
        // empty list, not none.
        c.volumes = dictionaries(plist_dict_get_item(container, "Volumes")).value_or(std::vector<plist_t>{});
        reduced.push_back(std::move(c));
    }

    if (!device) {
        for (const auto& container : reduced) {
            // The flags start afresh for each container and gather over its volumes, because the
            // two roles may sit on different volumes.
            bool system = false;
            bool data = false;
            for (plist_t volume : container.volumes) {
                const QStringList r = roles(volume);
                system = system || r.contains(QStringLiteral("System"));
                data = data || r.contains(QStringLiteral("Data"));
            }
            if (system && data)
                return container.volumes;
        }
        return std::nullopt;
    }

    if (reduced.empty())
        return std::nullopt;
    // The exact identifier is looked for in all containers before the name is interpreted. A
    // volume without an identifier compares as an empty optional and never matches.
    for (const auto& container : reduced) {
        for (plist_t volume : container.volumes) {
            if (stringValue(plist_dict_get_item(volume, "DeviceIdentifier")) == *device)
                return container.volumes;
        }
    }
    // Fallback for a device no volume lists: disk3s5 is cut to disk3 and compared with the
    // container references.
    const auto reference = APFSVolumes::containerReference(*device);
    if (!reference)
        return std::nullopt;
    for (const auto& container : reduced) {
        if (container.reference == *reference)
            return container.volumes;
    }
    return std::nullopt;
}

std::optional<std::vector<APFSVolume>> readVolumes(const std::vector<plist_t>& volumes)
{
    std::vector<APFSVolume> out;
    for (plist_t volume : volumes) {
        const QStringList volumeRoles = roles(volume);
        const auto capacity = integerValue(plist_dict_get_item(volume, "CapacityInUse"));
        // Zero is an accepted size. A volume outside the macOS roles with no usable size is left
        // out while the rest still form a list.
        if (!capacity || *capacity < 0) {
            // Without the size of a macOS volume the macOS part would come out short, so no list at all.
            for (const auto& role : volumeRoles) {
                if (APFSVolumes::macOSRoles().contains(role))
                    return std::nullopt;
            }
            continue;
        }
        const QString name = stringValue(plist_dict_get_item(volume, "Name")).value_or(QString());
        out.push_back(APFSVolume{name, volumeRoles, *capacity});
    }
    return out;
}

// Far beyond any real volume list.
constexpr qsizetype maxPropertyListBytes = 16 * 1024 * 1024;
// A real list nests about eight elements deep.
constexpr std::size_t maxNesting = 64;

// The element name ends at white space or a slash: "array/" gives "array". Without either, `end`
// is npos and substr keeps the whole tag.
std::string_view trimmedName(std::string_view tag)
{
    const auto end = tag.find_first_of(" \t\r\n/");
    return tag.substr(0, end);
}

// Whether the bytes are a property list in the XML form diskutil writes, small and shallow enough to
// hand to the library: its parser and its release of a value recurse once per level (deep nesting
// overflows the stack), and its binary reader expands shared references without bound. A cheap scan
// of the elements, stricter than XML: no comments, character data sections or internal subsets,
// every end tag matching its start tag.
bool isPlainXmlPropertyList(const QByteArray& bytes)
{
    // The size cap also keeps the length within the 32 bits that `parse` passes to the library.
    if (bytes.isEmpty() || bytes.size() > maxPropertyListBytes)
        return false;
    const std::string_view text(bytes.constData(), std::size_t(bytes.size()));
    const auto start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || text.substr(start, 5) != "<?xml")
        return false;
    // Names of the elements still open, innermost last, as views into `bytes`. For
    // <plist><dict></dict></plist> it grows to two names and shrinks back to none.
    std::vector<std::string_view> open;
    bool rootSeen = false;
    for (std::size_t at = text.find('<', start); at != std::string_view::npos; at = text.find('<', at)) {
        const auto end = text.find('>', at);
        // Refusing "<>" guarantees a non-empty tag, which front() and back() below rely on.
        if (end == std::string_view::npos || end == at + 1)
            return false;
        const std::string_view tag = text.substr(at + 1, end - at - 1);
        // A ">" inside a quoted attribute value would end the tag early here but not in a parser.
        if (std::ranges::count(tag, '"') % 2 != 0 || std::ranges::count(tag, '\'') % 2 != 0)
            return false;
        if (tag.front() == '?') {
            if (tag.back() != '?')
                return false;
        } else if (tag.front() == '!') {
            if (rootSeen || !tag.starts_with("!DOCTYPE") || tag.find('[') != std::string_view::npos)
                return false;
        } else if (tag.front() == '/') {
            // The empty test has to come first, since back() on an empty vector is undefined.
            if (open.empty() || open.back() != trimmedName(tag.substr(1)))
                return false;
            open.pop_back();
        } else {
            // With nothing open and a root already seen, this would be a second root element.
            if (open.empty() && rootSeen)
                return false;
            rootSeen = true;
            const auto name = trimmedName(tag);
            if (name.empty())
                return false;
            // A self-closing element such as <array/> has no end tag to match, so it is not
            // pushed. The 64th open element passes and the 65th is refused.
            if (tag.back() != '/') {
                open.push_back(name);
                if (open.size() > maxNesting)
                    return false;
            }
        }
        at = end + 1;
    }
    return rootSeen && open.empty();
}

std::optional<QString> match(const QString& text, const QRegularExpression& pattern)
{
    const auto found = pattern.match(text);
    if (!found.hasMatch())
        return std::nullopt;
    return found.captured(0);
}

} // namespace

const QSet<QString>& APFSVolumes::macOSRoles()
{
    static const QSet<QString> roles = {QStringLiteral("System"), QStringLiteral("Preboot"),
                                        QStringLiteral("Recovery"), QStringLiteral("Update"), QStringLiteral("VM")};
    return roles;
}

std::optional<std::vector<APFSVolume>> APFSVolumes::list(const ShellRunning& shell, const MountSource& mountSource)
{
    const auto outcome = shell.runWithLimit(QStringLiteral("/usr/sbin/diskutil"),
                                            {QStringLiteral("apfs"), QStringLiteral("list"), QStringLiteral("-plist")},
                                            std::nullopt, std::chrono::seconds(30));
    if (!outcome || outcome->status != 0)
        return std::nullopt;
    const QByteArray document = outcome->stdout_.toUtf8();

    std::optional<QString> device;
    // The data volume's device is used as it stands; the root's may name a snapshot, so its suffix
    // is removed first. If neither is known, `device` stays empty and the container is chosen by
    // roles.
    if (auto data = mountSource("/System/Volumes/Data")) {
        device = QString::fromStdString(*data);
    } else if (auto root = mountSource("/")) {
        device = deviceWithoutSnapshot(QString::fromStdString(*root));
    }
    return parse(document, device);
}

std::optional<std::vector<APFSVolume>> APFSVolumes::list(const ShellRunning& shell)
{
    return list(shell, [](const std::filesystem::path& path) { return statfsMountSource(path); });
}

std::optional<std::vector<APFSVolume>> APFSVolumes::parse(const QByteArray& propertyList,
                                                          const std::optional<QString>& device)
{
    if (!isPlainXmlPropertyList(propertyList))
        return std::nullopt;
    plist_t raw = nullptr;
    plist_from_xml(propertyList.constData(), uint32_t(propertyList.size()), &raw);
    // `raw` starts as null, so when no tree is produced the type test below ends the call. `root`
    // must stay in scope until readVolumes has returned, because `containers` and `volumes` point
    // into it.
    const PlistPtr root(raw);
    if (!isType(root.get(), PLIST_DICT))
        return std::nullopt;
    const auto containers = dictionaries(plist_dict_get_item(root.get(), "Containers"));
    if (!containers)
        return std::nullopt;
    const auto volumes = containerVolumes(*containers, device);
    if (!volumes)
        return std::nullopt;
    return readVolumes(*volumes);
}

QString APFSVolumes::deviceWithoutSnapshot(const QString& device)
{
    // The lookahead demands a second slice suffix but keeps it out of the captured text. disk3s5
    // has only one, so it does not match and value_or returns it as it came.
    static const QRegularExpression systemOfSnapshot(QStringLiteral("^disk\\d+s\\d+(?=s\\d+$)"));
    return match(device, systemOfSnapshot).value_or(device);
}

std::optional<QString> APFSVolumes::containerReference(const QString& device)
{
    // There is no end anchor, so disk12s4 gives disk12; a name that does not begin with "disk" and
    // a digit gives none.
    static const QRegularExpression container(QStringLiteral("^disk\\d+"));
    return match(device, container);
}

} // namespace sorvaline
