#pragma once
// One daily record of growth: every scanned item's size by id, and the home volume's free and total bytes.
#include <QDateTime>
#include <QString>

#include <map>

namespace sorvaline {

struct GrowthSample {
    QDateTime date;
    std::map<QString, qint64> sizes;
    qint64 freeBytes = 0;
    qint64 totalBytes = 0;

    bool operator==(const GrowthSample&) const = default;
};

} // namespace sorvaline
