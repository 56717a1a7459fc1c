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

} // namespace

QString pathText(const std::filesystem::path& path)
{
    return QString::fromStdString(path.native());
}

std::optional<QString> exactPathText(const std::filesystem::path& path)
{
    QString text = pathText(path);
    if (text.toStdString() != path.native())
        return std::nullopt;
    return text;
}

QString fileURLString(const std::filesystem::path& path)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out = QStringLiteral("file://");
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
            if (i + 2 >= rest.size())
                return std::nullopt;
            const int hi = hexValue(rest[i + 1]);
            const int lo = hexValue(rest[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            bytes.push_back(char(hi * 16 + lo));
            i += 2;
        } else {
            bytes.push_back(c);
        }
    }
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
    if (!isWritableDate(date))
        return std::nullopt;
    return date.toUTC();
}

} // namespace sorvaline
