#include "model/FileURL.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace sorvaline;

TEST(FileURL, PercentEncodesBytesAndDecodesBack)
{
    struct Case {
        std::string path;
        const char* url;
    };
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

TEST(FileURL, ANulByteNeverDecodes)
{
    for (const QString& url : {QStringLiteral("file:///tmp/a%00/../../etc"), QStringLiteral("file:///tmp/a%00"),
                               QStringLiteral("file:///tmp/a") + QChar(0) + QStringLiteral("b")})
        EXPECT_FALSE(pathFromFileURL(url)) << url.toStdString();
    EXPECT_TRUE(containsNul(std::string("/tmp/a\0b", 8)));
    EXPECT_FALSE(containsNul("/tmp/a"));
}

TEST(IsoDates, WriteUtcWithMillisecondsAndReadOffsets)
{
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    EXPECT_EQ(isoDateString(date), "2023-11-14T22:13:20.123Z");
    EXPECT_EQ(dateFromIsoString("2023-11-14T22:13:20.123Z"), date);
    EXPECT_EQ(dateFromIsoString("2023-11-14T23:13:20.123+01:00"), date);
    EXPECT_FALSE(dateFromIsoString("yesterday"));
}
