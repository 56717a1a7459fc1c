/*
 * Checks how version texts are parsed into 64-bit numbers and how the results compare. Parsing is
 * strict and gives an empty optional for a text it refuses, while comparing is lenient about
 * length and fills missing numbers with zero. The last test applies both to the library's own
 * version.
 */
#include "system/SorvalineCore.h"
#include "system/VersionNumber.h"

#include <gtest/gtest.h>

namespace sorvaline {
namespace {

TEST(VersionNumber, ReadsDottedDecimalNumbers)
{
    // The limit is on the value and not on the count of digits: the last row has more digits than
    // the largest 64-bit number, yet reads as 1.
    const struct {
        QString text;
        std::vector<std::int64_t> components;
    } cases[] = {
        {"1.2.0", {1, 2, 0}},
        {"10", {10}},
        {"1.02", {1, 2}},
        {"1.9223372036854775807", {1, 9223372036854775807}},
        {"0007.000000000000000000001", {7, 1}},
    };
    for (const auto& c : cases) {
        const auto version = VersionNumber::parse(c.text);
        // Stops here on a refused text, since the next line reads through the optional.
        ASSERT_TRUE(version.has_value()) << c.text.toStdString();
        EXPECT_EQ(version->components, c.components) << c.text.toStdString();
    }
}

TEST(VersionNumber, RefusesEverythingElse)
{
    // 9223372036854775808 is one more than a signed 64-bit number can hold.
    const QString cases[] = {
        "", ".", "1..2", "1.2.", ".1", "v1.2", "1.2 beta", " 1.2", "1.2\n", "1.-2", "1.+2",
        "1.9223372036854775808", "99999999999999999999",
        QString::fromUtf8("1.\xEF\xBC\x92"), // full-width digit two
        QString::fromUtf8("1.\xD9\xA2"),     // Arabic-Indic digit two
    };
    for (const QString& text : cases)
        EXPECT_FALSE(VersionNumber::parse(text).has_value()) << text.toStdString();
}

TEST(VersionNumber, ComparesNumberByNumberWithMissingNumbersAsZero)
{
    // Reads the optional unchecked, so pass only texts that parse.
    const auto v = [](const char* text) { return *VersionNumber::parse(QString::fromLatin1(text)); };
    EXPECT_EQ(v("1.2"), v("1.2.0"));
    // Compared as text, "1.10" would come before "1.2".
    EXPECT_LT(v("1.2"), v("1.10"));
    EXPECT_GT(v("1.10"), v("1.9"));
    EXPECT_GT(v("2"), v("1.99.99"));
    EXPECT_LE(v("1.2.0"), v("1.2"));
    EXPECT_GE(v("1.2"), v("1.2.0"));
    EXPECT_EQ(VersionNumber::compare(v("1.2"), v("1.3")), -1);
    EXPECT_EQ(VersionNumber::compare(v("1.3"), v("1.2")), 1);
    EXPECT_EQ(VersionNumber::compare(v("1.3.0.0"), v("1.3")), 0);
    EXPECT_EQ(VersionNumber{}, VersionNumber{});
    // A version without numbers equals 0.0, as its missing numbers count as zero.
    EXPECT_EQ(VersionNumber{}, v("0.0"));
}

TEST(VersionNumber, CoreVersionIsAVersion)
{
    EXPECT_EQ(VersionNumber::parse(QString::fromLatin1(SorvalineCore::version)), (VersionNumber{{1, 2, 0}}));
}

} // namespace
} // namespace sorvaline
