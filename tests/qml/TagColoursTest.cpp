/*
 * Checks the colour arithmetic behind tag text: mixing, WCAG luminance and contrast, then the
 * choice of a readable text colour. The last test rebuilds that choice from mixHex and
 * contrastRatio, so it relies on the first two.
 */
#include "viewmodels/BucketSplit.h"
#include "TagColours.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sorvaline {
namespace {

TEST(TagColours, MixMovesTowardTheFirstColour)
{
    EXPECT_EQ(mixHex(0xFFFFFF, 0x000000, 0), 0x000000u);
    EXPECT_EQ(mixHex(0xFFFFFF, 0x000000, 1), 0xFFFFFFu);
    // Each channel is mixed alone and rounded to nearest: 128 + 0.25 × 127 = 159.75, which gives
    // 160, or A0.
    EXPECT_EQ(mixHex(0xFFFFFF, 0x808080, 0.25), 0xA0A0A0u);
    EXPECT_EQ(mixHex(0xFFFFFF, 0x34C27A, 0.4), 0x85DAAFu);
}

TEST(TagColours, ContrastFollowsWcag)
{
    EXPECT_NEAR(contrastRatio(0xFFFFFF, 0x000000), 21, 1e-9);
    EXPECT_NEAR(contrastRatio(0x777777, 0x777777), 1, 1e-9);
    EXPECT_NEAR(relativeLuminance(0xD7261E), 0.2126 * std::pow((215 / 255.0 + 0.055) / 1.055, 2.4)
                    + 0.7152 * std::pow((38 / 255.0 + 0.055) / 1.055, 2.4) + 0.0722 * std::pow((30 / 255.0 + 0.055) / 1.055, 2.4), 1e-12);
    // A channel of 10/255 is low enough for the linear part of the sRGB curve, so it is divided by
    // 12.92 instead of raised to 2.4.
    EXPECT_NEAR(relativeLuminance(0x0A0A0A), 10 / 255.0 / 12.92, 1e-12);
}

TEST(TagColours, ATintIsKeptOnlyWhenItReadsWellOnItsCapsule)
{
    for (SplitPart part : allSplitParts) {
        const std::uint32_t c = splitPartColour(part);
        const TagTextColours colours = tagTextColours(c);
        const std::uint32_t darkTint = mixHex(0xFFFFFF, c, 0.4);
        const std::uint32_t lightTint = mixHex(0x000000, c, 0.55);
        const bool darkReads = contrastRatio(darkTint, mixHex(0x141414, c, 0.85)) >= 4.5;
        const bool lightReads = contrastRatio(lightTint, mixHex(0xFFFFFF, c, 0.85)) >= 4.5;
        EXPECT_EQ(colours.dark, darkReads ? darkTint : 0xFFFFFFu) << rawValue(part).toStdString();
        EXPECT_EQ(colours.light, lightReads ? lightTint : 0x0A0A0Au) << rawValue(part).toStdString();
    }
    // Black lightened by 40 % does not read on a near-black capsule: the text turns white.
    EXPECT_LT(contrastRatio(0x666666, mixHex(0x141414, 0x000000, 0.85)), 4.5);
    // The mixes give text 0x666666 on capsule 0x111111, a contrast of about 3.3.
    EXPECT_EQ(tagTextColours(0x000000).dark, 0xFFFFFFu);
    // "In use" and "Needs" share their colour, so their tags differ only in title.
    EXPECT_EQ(tagTextColours(splitPartColour(SplitPart::inUse)).dark, tagTextColours(splitPartColour(SplitPart::needs)).dark);
}

} // namespace
} // namespace sorvaline
