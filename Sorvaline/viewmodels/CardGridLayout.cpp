/*
 * Turns an available width into a column count between one and three.
 */
#include "viewmodels/CardGridLayout.h"

#include <cmath>

namespace sorvaline {

int cardColumnCount(double width, double spacing)
{
    // The negated comparison also catches NaN, which fails every ordering test.
    if (!(width > 0) || !std::isfinite(width))
        return 1;
    // Gaps count on both outer sides too: width 900 with spacing 20 gives 880 / 300, so 2.
    const double fitting = std::floor((width - spacing) / (spacing + minimumCardWidth));
    if (!(fitting > 1))
        return 1;
    if (fitting > 3)
        return 3;
    return static_cast<int>(fitting);
}

} // namespace sorvaline
