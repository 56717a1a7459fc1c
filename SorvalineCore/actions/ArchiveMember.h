#pragma once
// One location of an archived item and the zip file that holds it.
#include "actions/ArchiveZipStamp.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace sorvaline {

struct ArchiveMember {
    std::filesystem::path original;
    QString zipName;     // "<index>-<last component of original>.zip" inside the entry's folder
    QString contentPath; // a folder's own name; for anything else "<parent name>/<name>"
    ArchiveFileID identity;
    std::int64_t entryCount = 0; // nodes of the location's tree snapshot when it was planned
    std::optional<ArchiveFileID> stagedIdentity; // only while a restore is under way
    std::optional<ArchiveZipStamp> zip;          // once the zip passed its verification

    bool operator==(const ArchiveMember&) const = default;
};

} // namespace sorvaline
