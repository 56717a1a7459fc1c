/*
 * Compares file times and converts status figures to dates and byte counts, pinning values that
 * are out of range.
 */
#include "system/FileTimes.h"

#include "model/ByteCount.h"
#include "model/FileURL.h"

#include <algorithm>
#include <limits>

namespace sorvaline {

bool isLater(const timespec& a, const timespec& b)
{
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

QDateTime dateFromFileTime(const timespec& t)
{
    // Nanoseconds are added rounded up: 1 ns gives 1 ms, 1,000,001 ns gives 2 ms. After an
    // overflow they are left out, as the value already sits at its limit.
    qint64 ms = 0;
    if (__builtin_mul_overflow(qint64(t.tv_sec), qint64(1000), &ms))
        ms = t.tv_sec < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    else
        ms = saturatingAdd(ms, (qint64(t.tv_nsec) + 999'999) / 1'000'000);
    // A file can carry a time no date writer can write (year 10000 and later, or before year 1).
    ms = std::clamp(ms, earliestWritableMSecs, latestWritableMSecs);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

std::int64_t allocatedSize(const struct stat& st)
{
    constexpr std::int64_t blockSize = 512;
    if (st.st_blocks <= 0)
        return 0;
    // Dividing the limit keeps the check itself from overflowing.
    if (std::int64_t(st.st_blocks) > std::numeric_limits<std::int64_t>::max() / blockSize)
        return std::numeric_limits<std::int64_t>::max();
    return std::int64_t(st.st_blocks) * blockSize;
}

} // namespace sorvaline
