#pragma once
// Colour arithmetic for labels drawn on a tint of their own colour, with a readable text colour.
#include <cstdint>

namespace sorvaline {

// Moves b toward a by t on every channel (t = 0 gives b, t = 1 gives a); colours are 0xRRGGBB.
std::uint32_t mixHex(std::uint32_t a, std::uint32_t b, double t);
double relativeLuminance(std::uint32_t rgb);
double contrastRatio(std::uint32_t first, std::uint32_t second);

struct TagTextColours {
    std::uint32_t dark = 0;
    std::uint32_t light = 0;
};

// The text colour of a tag whose capsule is the given colour at low opacity: a tint of the colour
// when it reads well enough on that capsule, else plain white (dark) or near-black (light).
TagTextColours tagTextColours(std::uint32_t colour);

} // namespace sorvaline
