#pragma once
// What a zip file looked like when it passed its verification; any later difference means it changed.
#include "files/FileIdentity.h"

#include <cstdint>
#include <optional>

namespace sorvaline {

using ArchiveFileID = FileIdentity;

struct ArchiveZipStamp {
    ArchiveFileID identity;
    std::int64_t size = 0;
    std::optional<std::int64_t> modifiedSeconds;
    std::optional<std::int64_t> modifiedNanoseconds;

    bool operator==(const ArchiveZipStamp&) const = default;
};

} // namespace sorvaline
