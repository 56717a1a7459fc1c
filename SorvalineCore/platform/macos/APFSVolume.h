#pragma once
// One volume of the start-up disk's container, with the bytes it occupies.
#include <QString>
#include <QStringList>

#include <cstdint>

namespace sorvaline {

struct APFSVolume {
    QString name;
    QStringList roles; // "System", "Data", "VM", ... in the tool's order
    std::int64_t usedBytes = 0; // never negative
    // Where the platform measures a volume by walking folders: some of it could not be read.
    bool measuredPartially = false;

    bool operator==(const APFSVolume&) const = default;
};

} // namespace sorvaline
