#pragma once
// How Claude Code names its per-project folders after a project's path.
#include <QString>

#include <filesystem>

namespace sorvaline {

// An ASCII letter or digit stays itself; every other UTF-16 code unit becomes "-".
QString claudeProjectCharacter(char16_t unit);

// The folder name of a project path, taken in its precomposed (NFC) form.
QString claudeProjectFolderName(const QString& path);

// The project part of a folder in Claude Code's temporary root: the name without the home folder's prefix.
QString claudeTempProjectName(const QString& folderName, const std::filesystem::path& home);

} // namespace sorvaline
