/*
 * Converts file times to dates, then to ISO text and back, checking that times beyond the writable
 * years land on the nearest edge.
 */
#include "model/FileURL.h"
#include "system/FileTimes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace sorvaline;

TEST(FileTimes, AFileTimeOutsideTheWritableYearsIsPinnedToTheirEdgeAndStillRoundTrips)
{
    struct Case {
        timespec time;
        qint64 expectedMSecs;
    };
    constexpr std::int64_t year10000 = 253'402'300'800; // 10000-01-01T00:00:00Z
    // A started millisecond counts in full: 123'000'001 ns gives 124 ms. For the time_t limits,
    // seconds times 1000 would not fit 64 bits, so the edge cannot be found from that product.
    const Case cases[] = {
        {{0, 0}, 0},
        {{1'700'000'000, 123'000'001}, 1'700'000'000'124},
        {{year10000 - 1, 999'000'000}, latestWritableMSecs},
        {{year10000, 0}, latestWritableMSecs},
        {{std::numeric_limits<time_t>::max(), 999'999'999}, latestWritableMSecs},
        {{-62'135'596'800, 0}, earliestWritableMSecs},
        {{-62'135'596'801, 0}, earliestWritableMSecs},
        {{std::numeric_limits<time_t>::min(), 0}, earliestWritableMSecs},
    };
    for (const auto& c : cases) {
        const QDateTime date = dateFromFileTime(c.time);
        EXPECT_EQ(date.toMSecsSinceEpoch(), c.expectedMSecs) << c.time.tv_sec;
        EXPECT_EQ(dateFromIsoString(isoDateString(date)), date) << c.time.tv_sec;
    }
}
