/*
 * Pins the exact text Copy::formatBytes gives for a byte count, with the default locale fixed to
 * US English for each test and restored afterwards.
 */
#include "texts/Copy.h"

#include <gtest/gtest.h>

#include <limits>

using namespace sorvaline;
using namespace Qt::StringLiterals;

namespace {

class FormatBytesTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(previous_); }

private:
    // A default-constructed QLocale copies the current default, and this member is built before
    // SetUp changes it.
    QLocale previous_;
};

} // namespace

TEST_F(FormatBytesTest, FileStyleWithDecimalUnits)
{
    struct Case {
        qint64 bytes;
        QString expected;
    };
    // Expected decimals: none for KB, one for MB, two for GB and EB, with trailing zeros dropped.
    // 999'999 would round to 1000 KB, so it moves up to 1 MB.
    const Case cases[] = {
        {0, u"0 bytes"_s},
        {1, u"1 byte"_s},
        {-1, u"-1 byte"_s},
        {999, u"999 bytes"_s},
        {1'000, u"1 KB"_s},
        {999'499, u"999 KB"_s},
        {999'999, u"1 MB"_s},
        {1'000'000, u"1 MB"_s},
        {1'234'567, u"1.2 MB"_s},
        {-1'500'000, u"-1.5 MB"_s},
        {2'000'000'000, u"2 GB"_s},
        {1'234'567'890, u"1.23 GB"_s},
        {1'500'000'000'000, u"1.5 TB"_s},
        {std::numeric_limits<qint64>::max(), u"9.22 EB"_s},
        {std::numeric_limits<qint64>::min(), u"-9.22 EB"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Copy::formatBytes(c.bytes), c.expected) << c.bytes;
}

TEST_F(FormatBytesTest, NumbersFollowTheProcessLocale)
{
    // Replaces the locale from SetUp; TearDown still restores the earlier one.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Copy::formatBytes(1'234'567'890), u"1,23 GB"_s);
    EXPECT_EQ(Copy::formatBytes(0), u"0 bytes"_s);
}
