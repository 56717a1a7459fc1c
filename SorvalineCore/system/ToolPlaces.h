#pragma once
// The platform table of where tools keep the folders the sources read, by the key of the regenerable
// pattern (or source row) that reads them.
#include "system/ToolPlace.h"

#include <QString>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace sorvaline {

struct PlatformLayout;
struct FolderCounterpart;

using ToolPlaceTable = std::map<QString, std::vector<ToolPlace>>;

namespace ToolPlaces {

// macOS keeps the catalogues' own places; only the keys of tools that have no place there are listed,
// with no place.
ToolPlaceTable forMacOS();
// Where each tool keeps its data on Linux: the XDG base folders of the layout and each tool's own
// setting; a key with no place names a tool that keeps nothing here (Xcode, the simulators).
ToolPlaceTable forLinux(const PlatformLayout& layout, const std::filesystem::path& home);
// Where the tools whose rows name their folders by their macOS place keep them on Linux, in the layout's
// base folders.
std::vector<FolderCounterpart> counterpartsForLinux(const PlatformLayout& layout, const std::filesystem::path& home);

// The places of `key` in the table, else the catalogued home-relative path (through the counterparts)
// below `home`.
std::vector<ToolPlace> placesOf(const ToolPlaceTable& table, const std::vector<FolderCounterpart>& counterparts,
                                const QString& key, const QString& catalogued, const std::filesystem::path& home);

// The folder of a place up to its first "*": what a source lists, or what another source must leave alone.
std::filesystem::path literalFolder(const ToolPlace& place);

// Whether a folder a setting names is the home, holds it (by identity as well as by path) or is a system
// folder (by its path or its real path), whatever the home is.
bool isHomeOrSystemFolder(const std::filesystem::path& folder, const std::filesystem::path& home);

// Whether a folder is a version-control work tree or a project, or holds one among its folders (or cannot
// be read to tell).
bool isOrHoldsWorkTree(const std::filesystem::path& folder);

// The home's ordinary folders: the desktop's defaults and those its user-dirs.dirs names (in the home's
// configuration folder and in each of `settingsFolders`).
std::vector<std::filesystem::path> userFolders(const std::filesystem::path& home,
                                               const std::vector<std::filesystem::path>& settingsFolders);

// The folders no base-folder or tool setting may name or hold: the home's base folders where the
// conventions put them, ~/.local, the home's ordinary folders and the browsers' profiles (in each of
// `settingsFolders` and the home).
std::vector<std::filesystem::path> keptWhole(const std::filesystem::path& home,
                                             const std::vector<std::filesystem::path>& settingsFolders);

// A folder as a place: below the home when it lies there, else anchored at itself.
ToolPlace placeOf(const std::filesystem::path& folder, const std::filesystem::path& home, QString below = {});

} // namespace ToolPlaces

} // namespace sorvaline
