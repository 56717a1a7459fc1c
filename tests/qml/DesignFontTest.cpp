#include "DesignSystem.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace sorvaline {
namespace {

// Counts that change in place (chips, big numbers) rely on every digit having one width, which the
// font must give by default: Qt 6.4 cannot switch on tabular figures.
TEST(DesignFont, IsInstalledAndItsDigitsShareOneWidth)
{
    for (const char* family : {designFontFamily, designMonoFontFamily}) {
        QFont font(QString::fromLatin1(family));
        font.setPixelSize(100);
        ASSERT_EQ(QFontInfo(font).family(), QString::fromLatin1(family)) << family << " is not installed";
        for (QFont::Weight weight : {QFont::Normal, QFont::Medium, QFont::DemiBold}) {
            font.setWeight(weight);
            const QFontMetricsF metrics(font);
            const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
            for (char digit = '1'; digit <= '9'; ++digit)
                EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QLatin1Char(digit)), zero) << family << " " << digit;
        }
    }
}

} // namespace
} // namespace sorvaline
