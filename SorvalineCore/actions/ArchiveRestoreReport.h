#pragma once
// What a successful restore of an archive entry did beyond putting the files back.
#include <QUuid>

#include <filesystem>
#include <optional>
#include <vector>

namespace sorvaline {

struct ArchiveRestoreReport {
    QUuid entryID;
    std::vector<std::filesystem::path> recreatedDirectories;
    std::optional<std::filesystem::path> leftoverFolder; // the entry's folder, when removing it failed

    bool operator==(const ArchiveRestoreReport&) const = default;
};

} // namespace sorvaline
