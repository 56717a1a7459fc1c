#pragma once
// OrbStack's data folders, where all of its containers and images live: shown, never acted on.
#include "model/ScanItem.h"
#include "system/DirectoryStats.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace sorvaline::OrbStackData {

struct Outcome {
    std::optional<ScanItem> item;
    bool partial = false;
    std::vector<QString> errors;

    static const Outcome& none();
    bool operator==(const Outcome&) const = default;
};

// ".orbstack/data", then the group containers' data folders, each kept only when it is a plain folder path.
std::vector<std::filesystem::path> folders(const std::filesystem::path& home);
// "Library/Group Containers/<name>/data" for the names holding "orbstack" in any case, sorted.
std::vector<QString> groupContainerFolders(const std::filesystem::path& home);
Outcome outcome(const std::vector<std::filesystem::path>& folders, const DirectoryStats& stats);

} // namespace sorvaline::OrbStackData
