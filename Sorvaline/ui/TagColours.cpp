/*
 * Picks a readable text colour for a tag, once for dark and once for light. tagTextColours mixes a
 * text tint and a capsule background for each, then keeps the tint if contrastRatio, built on
 * relativeLuminance, reaches the minimum.
 */
#include "TagColours.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace sorvaline {

namespace {

constexpr double minimumContrast = 4.5;
constexpr std::uint32_t darkSurface = 0x141414;

double channel(std::uint32_t rgb, int shift)
{
    return double((rgb >> shift) & 0xFF) / 255.0;
}

double linear(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

} // namespace

std::uint32_t mixHex(std::uint32_t a, std::uint32_t b, double t)
{
    // Keep t within 0 to 1, or a channel can leave its byte and disturb its neighbours. White as
    // a, black as b and t = 0.4 give 102, or 0x66, per channel.
    std::uint32_t result = 0;
    for (int shift : {16, 8, 0}) {
        const double mixed = (channel(b, shift) + t * (channel(a, shift) - channel(b, shift))) * 255.0;
        result |= std::uint32_t(std::round(mixed)) << shift;
    }
    return result;
}

double relativeLuminance(std::uint32_t rgb)
{
    return 0.2126 * linear(channel(rgb, 16)) + 0.7152 * linear(channel(rgb, 8)) + 0.0722 * linear(channel(rgb, 0));
}

double contrastRatio(std::uint32_t first, std::uint32_t second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // Runs from 1 for equal luminances to 1.05 / 0.05 = 21 for black and white, whatever the
    // argument order.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TagTextColours tagTextColours(std::uint32_t colour)
{
    const std::uint32_t darkCandidate = mixHex(0xFFFFFF, colour, 0.4);
    const std::uint32_t darkBackground = mixHex(darkSurface, colour, 0.85);
    const std::uint32_t lightCandidate = mixHex(0x000000, colour, 0.55);
    const std::uint32_t lightBackground = mixHex(0xFFFFFF, colour, 0.85);
    // For black the dark tint 0x666666 on 0x111111 reaches about 3.3, below 4.5, so white is used.
    return {
        contrastRatio(darkCandidate, darkBackground) >= minimumContrast ? darkCandidate : 0xFFFFFF,
        contrastRatio(lightCandidate, lightBackground) >= minimumContrast ? lightCandidate : 0x0A0A0A,
    };
}

} // namespace sorvaline
