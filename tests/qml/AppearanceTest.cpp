#include "Appearance.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace sorvaline {
namespace {

TEST(Appearance, ThePortalDecidesAndThePaletteOtherwise)
{
    const QColor darkWindow(0x20, 0x20, 0x20);
    const QColor lightWindow(0xEF, 0xEF, 0xEF);
    EXPECT_TRUE(Appearance::isDark(1u, lightWindow));
    EXPECT_FALSE(Appearance::isDark(2u, darkWindow));
    EXPECT_TRUE(Appearance::isDark(0u, darkWindow));
    EXPECT_FALSE(Appearance::isDark(0u, lightWindow));
    EXPECT_TRUE(Appearance::isDark(std::nullopt, darkWindow));
    EXPECT_FALSE(Appearance::isDark(7u, lightWindow));
    EXPECT_FALSE(Appearance::isDark(std::nullopt, QColor()));
}

TEST(Appearance, TheOverrideWinsAndNotifiesOnlyOnAChange)
{
    Appearance appearance;
    QSignalSpy darkChanged(&appearance, &Appearance::darkChanged);
    appearance.setSchemeOverride(Appearance::Dark);
    EXPECT_TRUE(appearance.dark());
    const qsizetype afterDark = darkChanged.count();
    appearance.setSchemeOverride(Appearance::Dark);
    EXPECT_EQ(darkChanged.count(), afterDark);
    appearance.setSchemeOverride(Appearance::Light);
    EXPECT_FALSE(appearance.dark());
    EXPECT_EQ(darkChanged.count(), afterDark + 1);
}

} // namespace
} // namespace sorvaline
