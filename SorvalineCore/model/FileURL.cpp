/*
 * Turns paths into text and back, and dates into ISO text and back, without keeping any state. The
 * path functions work on the native bytes: pathIDText and fileURLString percent-encode what they
 * cannot write plainly, and pathFromFileURL undoes the latter byte for byte. The UTF-8 and hex
 * helpers at the top decide which bytes may pass and which escapes are real. Readers give none for
 * input they cannot take exactly, and the date reader accepts only what isWritableDate allows.
 */
#include "model/FileURL.h"

#include <QDateTime>

namespace sorvaline {

namespace {

bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~' || c == '/';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The length of the well-formed UTF-8 sequence at `i`, or 0: no overlong forms, surrogates or values
// past U+10FFFF.
std::size_t utf8SequenceLength(const std::string& bytes, std::size_t i)
{
    // Past the end this reads as 0, which is no continuation byte, so a sequence cut off by the
    // end of the string gives 0 without further bounds checks.
    const auto at = [&](std::size_t k) { return k < bytes.size() ? (unsigned char)bytes[k] : 0u; };
    const unsigned lead = at(i);
    const auto continuation = [&](std::size_t k, unsigned low = 0x80, unsigned high = 0xBF) {
        const unsigned c = at(k);
        return c >= low && c <= high;
    };
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(i + 1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // After 0xE0 a second byte below 0xA0 would be overlong; after 0xED one above 0x9F would
        // be a surrogate.
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : 0xBF;
        return continuation(i + 1, low, high) && continuation(i + 2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // After 0xF0 a second byte below 0x90 would be overlong; after 0xF4 one above 0x8F would
        // pass U+10FFFF.
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        return continuation(i + 1, low, high) && continuation(i + 2) && continuation(i + 3) ? 4 : 0;
    }
    return 0;
}

bool holdsEscape(const std::string& bytes)
{
    // Written as i + 2 < size because size() - 2 would wrap round for strings shorter than two
    // bytes.
    for (std::size_t i = 0; i + 2 < bytes.size(); ++i)
        if (bytes[i] == '%' && hexValue(bytes[i + 1]) >= 0 && hexValue(bytes[i + 2]) >= 0)
            return true;
    return false;
}

} // namespace

QString pathIDText(const std::filesystem::path& path)
{
    const std::string& bytes = path.native();
    bool wellFormed = true;
    // A malformed byte gives length 0 and leaves i where it is; the wellFormed test is what ends
    // the loop then.
    for (std::size_t i = 0; i < bytes.size() && wellFormed;) {
        const std::size_t length = utf8SequenceLength(bytes, i);
        wellFormed = length != 0;
        i += length;
    }
    if (wellFormed && !holdsEscape(bytes))
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(qsizetype(bytes.size()) + 8);
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = utf8SequenceLength(bytes, i);
        // Once this form is chosen, a lone "%" is encoded too. The bytes "a", 0xFF become "a%FF",
        // while a file really named "a%FF" becomes "a%25FF", so the two stay apart.
        if (length == 0 || bytes[i] == '%') {
            const auto c = (unsigned char)bytes[i];
            out.append('%').append(hex[c >> 4]).append(hex[c & 0xF]);
            // Only one byte is passed over, so the next one is tested afresh as the start of a
            // sequence.
            ++i;
        } else {
            out.append(bytes.data() + i, qsizetype(length));
            i += length;
        }
    }
    return QString::fromUtf8(out);
}

QString pathText(const std::filesystem::path& path)
{
    return QString::fromStdString(path.native());
}

std::optional<QString> exactPathText(const std::filesystem::path& path)
{
    QString text = pathText(path);
    // Bytes that are not UTF-8 turn into replacement characters, so converting back gives other
    // bytes and the comparison fails.
    if (text.toStdString() != path.native())
        return std::nullopt;
    return text;
}

QString fileURLString(const std::filesystem::path& path)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out = QStringLiteral("file://");
    // The byte must be unsigned: as a negative char, c >> 4 would index before the start of hex.
    for (unsigned char c : path.native()) {
        if (isUnreserved(c)) {
            out.append(QLatin1Char(char(c)));
        } else {
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(hex[c >> 4]));
            out.append(QLatin1Char(hex[c & 0xF]));
        }
    }
    return out;
}

bool containsNul(const std::filesystem::path& path)
{
    return path.native().find('\0') != std::string::npos;
}

std::optional<std::filesystem::path> absolutePathFromText(const QString& text)
{
    std::filesystem::path path(text.toStdString());
    if (!path.is_absolute() || containsNul(path))
        return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> pathFromFileURL(const QString& url)
{
    static const QString scheme = QStringLiteral("file://");
    if (!url.startsWith(scheme))
        return std::nullopt;
    const QByteArray rest = url.mid(scheme.size()).toUtf8();
    if (!rest.startsWith('/'))
        return std::nullopt; // a host part, or a relative path
    std::string bytes;
    bytes.reserve(std::size_t(rest.size()));
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '%') {
            // Both digits must lie inside the text, so a URL ending in "%4" is refused.
            if (i + 2 >= rest.size())
                return std::nullopt;
            const int hi = hexValue(rest[i + 1]);
            const int lo = hexValue(rest[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            // "%C3" gives 12 * 16 + 3 = 195, the byte 0xC3.
            bytes.push_back(char(hi * 16 + lo));
            i += 2;
        } else {
            bytes.push_back(c);
        }
    }
    // Tested after decoding, since "%00" only becomes a NUL here.
    if (bytes.find('\0') != std::string::npos)
        return std::nullopt;
    return std::filesystem::path(bytes);
}

bool isWritableDate(const QDateTime& date)
{
    if (!date.isValid())
        return false;
    const qint64 ms = date.toMSecsSinceEpoch();
    return ms >= earliestWritableMSecs && ms <= latestWritableMSecs;
}

QString isoDateString(const QDateTime& date)
{
    return date.toUTC().toString(Qt::ISODateWithMs);
}

std::optional<QDateTime> dateFromIsoString(const QString& text)
{
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    // Also refuses an invalid date, so a text that neither format could read ends here.
    if (!isWritableDate(date))
        return std::nullopt;
    return date.toUTC();
}

} // namespace sorvaline
