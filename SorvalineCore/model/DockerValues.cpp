/*
 * Reads the texts Docker prints for sizes, counts, ids, names and tags, and sums up the records
 * decoded from its reports. The size and count readers give an empty optional for a text outside
 * their pattern, and the checks give false. The build cache functions rest on parseDockerSize, one
 * adding up what it can read and the other telling whether something was left unread. Patterns are
 * function-local statics, compiled on the first call and reused.
 */
#include "model/DockerValues.h"

#include <QHash>
#include <QRegularExpression>

#include <arpa/inet.h>

#include <array>
#include <limits>

namespace sorvaline {

namespace {

using Wide = unsigned __int128;

constexpr std::int64_t maxBytes = std::numeric_limits<std::int64_t>::max();

struct DockerUnit {
    const char16_t* name;
    std::uint64_t factor;
};

// Decimal units, as Docker prints them.
constexpr std::array<DockerUnit, 6> dockerSizeUnits{{
    {u"B", 1ULL},
    {u"kB", 1000ULL},
    {u"MB", 1000000ULL},
    {u"GB", 1000000000ULL},
    {u"TB", 1000000000000ULL},
    {u"PB", 1000000000000000ULL},
}};

// The match is whole only because callers wrap their patterns with anchoredPattern; otherwise a
// text with a fitting part would pass. An invalid pattern matches nothing.
bool wholeMatch(const QRegularExpression& expression, const QString& text)
{
    return expression.isValid() && expression.match(text).hasMatch();
}

// Keeps the first record of each key, in input order, with a flag that is true when the key occurs
// more than once: keys a, b, a give a with true and b with false. Later records are dropped even
// if their other fields differ, so the flag is the only trace of them.
template <typename Record, typename Key>
std::vector<DockerUnique<Record>> unique(const std::vector<Record>& records, Key key)
{
    QHash<QString, int> counts;
    for (const auto& record : records)
        ++counts[key(record)];
    QHash<QString, bool> seen;
    std::vector<DockerUnique<Record>> out;
    for (const auto& record : records) {
        const QString k = key(record);
        if (seen.contains(k))
            continue;
        seen.insert(k, true);
        out.push_back({record, counts.value(k) > 1});
    }
    return out;
}

} // namespace

std::optional<std::int64_t> parseDockerSize(const QString& text)
{
    // The limits of 19 digits and 6 decimals keep the arithmetic below in range. A space, a sign
    // or an exponent, as in "1e+03MB", gives no value.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]{1,19})(?:\\.([0-9]{1,6}))?(B|kB|MB|GB|TB|PB)")));
    const auto match = form.match(text);
    if (!form.isValid() || !match.hasMatch())
        return std::nullopt;
    std::uint64_t factor = 0;
    for (const auto& unit : dockerSizeUnits)
        if (match.capturedView(3) == QStringView(unit.name))
            factor = unit.factor;
    if (factor == 0)
        return std::nullopt;
    // Integer part times the factor fits 128 bits (below 10^34); the fraction is counted in millionths.
    Wide whole = 0;
    for (QChar digit : match.capturedView(1))
        whole = whole * 10 + Wide(digit.unicode() - u'0');
    QString fraction = match.captured(2);
    // Padding on the right makes the decimals millionths: "5" becomes 500000 and "05" becomes
    // 050000. A missing fraction becomes zero.
    fraction = fraction.leftJustified(6, u'0');
    Wide millionths = 0;
    for (QChar digit : fraction)
        millionths = millionths * 10 + Wide(digit.unicode() - u'0');
    // For 1.5kB this is 500000 * 1000, which adds 500 to the whole part's 1000. For 1.5B the
    // remainder is 500000, exactly half, so 1 rounds up to 2.
    const Wide scaledFraction = millionths * factor;
    Wide total = whole * factor + scaledFraction / 1000000;
    if ((scaledFraction % 1000000) * 2 >= 1000000)
        total += 1; // a tie goes up
    // Too large a size is refused, not capped: 9223PB still fits in 63 bits, 9224PB does not.
    if (total > Wide(maxBytes))
        return std::nullopt;
    return std::int64_t(total);
}

std::optional<std::int64_t> parseDockerCount(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // Nine digits at most, so the conversion cannot overflow. "N/A" and "-1" give no value.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,9}")));
    if (!wholeMatch(form, *text))
        return std::nullopt;
    return text->toLongLong();
}

// A prefixed digest must have all 64 digits, while bare digits may be cut to as few as 12, the
// length dockerImageDisplayName shows.
bool isDockerImageReference(const QString& text)
{
    static const QRegularExpression digest(QRegularExpression::anchoredPattern(QStringLiteral("sha256:[0-9a-f]{64}")));
    static const QRegularExpression shortID(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{12,64}")));
    return wholeMatch(digest, text) || wholeMatch(shortID, text);
}

// The first character must be a letter or digit, so neither an empty text nor one that reads as an
// option, such as "-f", passes.
bool isDockerVolumeName(const QString& text)
{
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9][A-Za-z0-9_.\\-]*")));
    return wholeMatch(form, text);
}

// The host is optional and the tag is required: "localhost:5000/team/app:1.2" passes and "app"
// does not. "App:1" fails too, since capitals may stand only in the host and the tag.
bool isDockerTagReference(const QString& text)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral(
        "(?:(?:[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*|\\[([0-9A-Fa-f:.]+)\\])"
        "(?::[0-9]+)?/)?"
        "[a-z0-9]+(?:(?:[._]|__|-+)[a-z0-9]+)*(?:/[a-z0-9]+(?:(?:[._]|__|-+)[a-z0-9]+)*)*"
        ":[A-Za-z0-9_][A-Za-z0-9_.-]{0,127}")));
    if (text.size() > 512)
        return false;
    const auto match = form.match(text);
    if (!form.isValid() || !match.hasMatch())
        return false;
    // Docker reads "sha256:" and hex digits as an image id, whatever follows, never as a tag.
    if (text.startsWith(u"sha256:"))
        return false;
    // A bracketed host is an IPv6 address, checked as one.
    if (const QString address = match.captured(1); !address.isEmpty()) {
        // The pattern only limits the characters between the brackets: "[::1]:5000/app:1" passes
        // here, while "[1:2]/app:1" fits the pattern but is no address.
        in6_addr parsed{};
        if (inet_pton(AF_INET6, address.toLatin1().constData(), &parsed) != 1)
            return false;
    }
    return true;
}

QString familiarDockerTag(const QString& tag)
{
    QString name = tag;
    // "docker.io/library/alpine:3" becomes "library/alpine:3" here and "alpine:3" in the next
    // step, so the registry has to go first for the slash count to be right.
    for (const QString& registry : {QStringLiteral("docker.io/"), QStringLiteral("index.docker.io/")})
        if (name.startsWith(registry))
            name = name.mid(registry.size());
    // An official image: "library/alpine:3" is "alpine:3", but "library/team/app:1" keeps its path.
    if (name.startsWith(QStringLiteral("library/")) && name.count(u'/') == 1)
        name = name.mid(8);
    return name;
}

std::vector<DockerUnique<DockerImageRecord>> uniqueImages(const std::vector<DockerImageRecord>& images)
{
    return unique(images, [](const DockerImageRecord& r) { return r.id; });
}

std::vector<DockerUnique<DockerVolumeRecord>> uniqueVolumes(const std::vector<DockerVolumeRecord>& volumes)
{
    return unique(volumes, [](const DockerVolumeRecord& r) { return r.name; });
}

std::int64_t reclaimableBuildCacheBytes(const std::vector<DockerBuildCacheRecord>& records)
{
    std::int64_t total = 0;
    for (const auto& record : records) {
        // A shared record's layers stay with the image that holds them, so pruning it frees nothing.
        if (record.inUse != std::optional<bool>(false) || record.shared == std::optional<bool>(true) || !record.size)
            continue;
        // An unreadable size adds nothing to the sum; hasUnreadableBuildCacheRecord is what tells
        // of it.
        const auto bytes = parseDockerSize(*record.size);
        if (!bytes)
            continue;
        // Compared by subtraction because the sum itself could overflow. Neither side is ever
        // negative, so maxBytes - total cannot overflow, and the total stops at maxBytes.
        total = *bytes > maxBytes - total ? maxBytes : total + *bytes;
    }
    return total;
}

bool hasUnreadableBuildCacheRecord(const std::vector<DockerBuildCacheRecord>& records)
{
    for (const auto& record : records) {
        // A record made from an element that was not an object has no flag and so counts as
        // unreadable. A record in use passes without a size, since its size would not be added
        // anyway.
        if (!record.inUse)
            return true;
        if (!*record.inUse && (!record.size || !parseDockerSize(*record.size)))
            return true;
    }
    return false;
}

bool isDockerName(const std::optional<QString>& value)
{
    return value && !value->isEmpty() && *value != u"<none>";
}

QString dockerImageDisplayName(const DockerImageRecord& image)
{
    if (isDockerName(image.repository))
        return isDockerName(image.tag) ? *image.repository + u':' + *image.tag : *image.repository;
    // Without a repository name the id stands for the image, less its prefix and cut to 12
    // characters; a shorter id is shown whole.
    QStringView id = image.id;
    if (id.startsWith(u"sha256:"))
        id = id.mid(7);
    return id.left(12).toString();
}

} // namespace sorvaline
