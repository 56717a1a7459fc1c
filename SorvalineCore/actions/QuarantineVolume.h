#pragma once
// The volume that holds a location: its UUID and where it is mounted now.
#include <QString>

#include <filesystem>

namespace sorvaline {

struct QuarantineVolume {
    QString uuid;
    std::filesystem::path mountPoint;

    bool operator==(const QuarantineVolume&) const = default;
};

} // namespace sorvaline
