/*
 * Checks the conversions that carry paths and dates through text: file URLs, ISO dates and path
 * ids. Paths are treated as bytes, since a file name need not be valid UTF-8, and must come back
 * unchanged from a URL. Dates must survive writing and reading to the millisecond, within the
 * years 1 to 9999. Readers return an empty optional for input they refuse.
 */
#include "model/FileURL.h"

#include <QDateTime>

#include <set>
#include <gtest/gtest.h>

using namespace sorvaline;

TEST(FileURL, PercentEncodesBytesAndDecodesBack)
{
    struct Case {
        std::string path;
        const char* url;
    };
    // Escapes stand for bytes, not characters: é is the two bytes C3 A9 and becomes %C3%A9, while
    // a lone FF becomes %FF. A percent sign turns into %25, or "%name" would look like an escape
    // when read back.
    const std::vector<Case> cases = {
        {"/Users/a/Library/Caches", "file:///Users/a/Library/Caches"},
        {"/tmp/with space/%name", "file:///tmp/with%20space/%25name"},
        {"/tmp/caf\xc3\xa9", "file:///tmp/caf%C3%A9"},
        {"/tmp/bad\xff", "file:///tmp/bad%FF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileURLString(c.path), QString::fromLatin1(c.url));
        const auto back = pathFromFileURL(QString::fromLatin1(c.url));
        ASSERT_TRUE(back) << c.url;
        EXPECT_EQ(back->native(), c.path);
    }
}

TEST(FileURL, RejectsOtherSchemesHostsAndBadEscapes)
{
    for (const char* url : {"http://x/y", "file://host/y", "file:///a%2", "file:///a%zz", "/plain/path"})
        EXPECT_FALSE(pathFromFileURL(QString::fromLatin1(url))) << url;
}

// C file functions stop at a NUL, so a path containing one could be checked as one name and opened
// as another. The escaped and the literal form are both refused.
TEST(FileURL, ANulByteNeverDecodes)
{
    for (const QString& url : {QStringLiteral("file:///tmp/a%00/../../etc"), QStringLiteral("file:///tmp/a%00"),
                               QStringLiteral("file:///tmp/a") + QChar(0) + QStringLiteral("b")})
        EXPECT_FALSE(pathFromFileURL(url)) << url.toStdString();
    // The explicit length of 8 keeps the NUL and the b; built from the bare literal, the string
    // would end after "/tmp/a".
    EXPECT_TRUE(containsNul(std::string("/tmp/a\0b", 8)));
    EXPECT_FALSE(containsNul("/tmp/a"));
}

TEST(IsoDates, WriteUtcWithMillisecondsAndReadOffsets)
{
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    EXPECT_EQ(isoDateString(date), "2023-11-14T22:13:20.123Z");
    EXPECT_EQ(dateFromIsoString("2023-11-14T22:13:20.123Z"), date);
    // 23:13:20 at +01:00 is 22:13:20 UTC, and QDateTime compares instants, so the offset makes no
    // difference.
    EXPECT_EQ(dateFromIsoString("2023-11-14T23:13:20.123+01:00"), date);
    EXPECT_FALSE(dateFromIsoString("yesterday"));
}

TEST(IsoDates, EveryWritableDateRoundTripsAndOthersAreRefused)
{
    const auto utc = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
    };
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(earliestWritableMSecs, Qt::UTC), utc(1, 1, 1));
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(latestWritableMSecs, Qt::UTC), utc(9999, 12, 31, 23, 59, 59, 999));

    // These dates cover both limits, a year that needs zero padding, the last millisecond before
    // the epoch, where the count is negative, and a leap day.
    for (const QDateTime& date : {utc(1, 1, 1), utc(1, 1, 1, 0, 0, 0, 1), utc(999, 12, 31, 23, 59, 59, 999),
                                  utc(1969, 12, 31, 23, 59, 59, 999), utc(1970, 1, 1), utc(2024, 2, 29, 12, 0, 0, 5),
                                  utc(9999, 12, 31, 23, 59, 59, 999)}) {
        ASSERT_TRUE(isWritableDate(date)) << date.toString().toStdString();
        const QString text = isoDateString(date);
        EXPECT_EQ(dateFromIsoString(text), date) << text.toStdString();
    }
    for (const QDateTime& date : {utc(1, 1, 1).addMSecs(-1), utc(9999, 12, 31, 23, 59, 59, 999).addMSecs(1),
                                  QDateTime()})
        EXPECT_FALSE(isWritableDate(date)) << date.toString().toStdString();
    // The limits apply to the UTC instant, not the written year: 23:00 at -05:00 on the last day
    // of 9999 is already 04:00 in the year 10000.
    for (const char* text : {"9999-12-31T23:00:00-05:00", "0001-01-01T00:59:59+01:00", "0000-12-31T23:59:59Z",
                             "10000-01-01T00:00:00Z"})
        EXPECT_FALSE(dateFromIsoString(QString::fromLatin1(text))) << text;
}

TEST(PathIDText, KeepsUtf8TextAndEveryOtherByteApart)
{
    struct Case {
        const char* name;
        std::string bytes;
        QString id;
    };
    // Valid UTF-8 stays readable and stray bytes become escapes. To keep the two apart, a percent
    // sign followed by two hex digits is itself escaped: the byte E8 gives %E8, but the typed text
    // %E8 gives %25E8. In "50% done" no hex digits follow, so nothing changes.
    const std::vector<Case> cases = {
        {"ascii", "/home/me/code/app", QStringLiteral("/home/me/code/app")},
        {"utf-8 unchanged", "/home/me/caf\xC3\xA9", QStringLiteral("/home/me/caf\u00E9")},
        {"percent without escape unchanged", "/home/me/50% done", QStringLiteral("/home/me/50% done")},
        {"latin-1 byte", "/home/me/caf\xE8", QStringLiteral("/home/me/caf%E8")},
        {"another latin-1 byte", "/home/me/caf\xE9", QStringLiteral("/home/me/caf%E9")},
        {"utf-8 text spelling an escape", "/home/me/caf%E8", QStringLiteral("/home/me/caf%25E8")},
        {"escape and stray byte", "/x/%41\xFF", QStringLiteral("/x/%2541%FF")},
        {"surrogate bytes", "/x/\xED\xA0\x80", QStringLiteral("/x/%ED%A0%80")},
        {"overlong slash", "/x/\xC0\xAF", QStringLiteral("/x/%C0%AF")},
        {"truncated sequence", "/x/\xE2\x82", QStringLiteral("/x/%E2%82")},
        {"utf-8 kept beside a stray byte", "/x/\xC3\xA9\xE8", QStringLiteral("/x/\u00E9%E8")},
    };
    std::set<QString> seen;
    for (const Case& c : cases) {
        EXPECT_EQ(pathIDText(std::filesystem::path(c.bytes)), c.id) << c.name;
        // insert() reports false for an id already seen, so two different paths sharing an id
        // would fail here.
        EXPECT_TRUE(seen.insert(c.id).second) << c.name;
    }
}
