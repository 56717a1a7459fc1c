#pragma once
// One move of an ordered transfer: an exclusive rename from source to target.
#include "files/FileIdentity.h"
#include "files/HeldFolder.h"

#include <QString>

#include <filesystem>
#include <memory>
#include <optional>

namespace sorvaline {

struct QuarantineStep {
    std::filesystem::path source;
    std::filesystem::path target; // must not exist
    QString path;                 // the user's location, named in errors about this step
    // The folders holding source and target, when held open: the rename then goes through them.
    std::shared_ptr<const HeldFolder> sourceFolder = {};
    std::shared_ptr<const HeldFolder> targetFolder = {};
    // The entry the move must carry: another one found at the target after the move is moved back.
    std::optional<FileIdentity> identity = {};

    bool operator==(const QuarantineStep&) const = default;
};

} // namespace sorvaline
