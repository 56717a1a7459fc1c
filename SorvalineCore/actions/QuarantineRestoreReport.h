#pragma once
// What restoring one quarantine entry did: which entry, and which missing folders it created again.
#include <QUuid>

#include <filesystem>
#include <vector>

namespace sorvaline {

struct QuarantineRestoreReport {
    QUuid entryID;
    std::vector<std::filesystem::path> recreatedDirectories; // in the order they were created

    bool operator==(const QuarantineRestoreReport&) const = default;
};

} // namespace sorvaline
