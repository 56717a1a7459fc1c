#pragma once
// One move of an ordered transfer: an exclusive rename from source to target.
#include <QString>

#include <filesystem>

namespace sorvaline {

struct QuarantineStep {
    std::filesystem::path source;
    std::filesystem::path target; // must not exist
    QString path;                 // the user's location, named in errors about this step

    bool operator==(const QuarantineStep&) const = default;
};

} // namespace sorvaline
