/*
 * Checks how a formatted size is split into its number and its unit, with one table of texts and
 * expected pairs.
 */
#include "viewmodels/ValueAndUnit.h"

#include <gtest/gtest.h>

namespace sorvaline {
namespace {

TEST(SplitValueAndUnit, CutsAtTheLastWhitespace)
{
    const struct {
        QString text;
        ValueAndUnit expected;
    } cases[] = {
        {"12.3 GB", {"12.3", "GB"}},
        {"", {"", ""}},
        {"512", {"512", ""}},
        {"0 GB", {"0", "GB"}},
        {" GB", {"", "GB"}},
        {"12 GB  ", {"12 GB", ""}},
        {QString::fromUtf8("1,5\u00A0Go"), {"1,5", "Go"}},
        {QString::fromUtf8("12\u202FkB"), {"12", "kB"}},
        {"1 234 bytes", {"1 234", "bytes"}},
    };
    // No-break spaces cut too, text without whitespace is all value, and trailing spaces leave the
    // unit empty and are trimmed from the value.
    for (const auto& c : cases)
        EXPECT_EQ(splitValueAndUnit(c.text), c.expected) << c.text.toStdString();
}

} // namespace
} // namespace sorvaline
