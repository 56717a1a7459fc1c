#pragma once
// Judges, makes and unpacks the archive store's zip files with external programs run through the
// injected runner. Never throws: every failure of a program is false.
#include "system/PlatformLayout.h"
#include "system/ShellRunning.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>

namespace sorvaline {

struct ArchiveTool {
    std::shared_ptr<const ShellRunning> shell;
    PlatformLayout::ArchivePrograms programs;

    // The zip tests sound and lists exactly `expectedEntries` names (those under "__MACOSX/" not counted).
    bool verify(const std::filesystem::path& zip, std::int64_t expectedEntries) const;
    // Extracts only when no listed name is absolute or has a ".." component.
    bool extract(const std::filesystem::path& zip, const std::filesystem::path& destination) const;
    // Packs the location into a new zip, keeping its parent's name; the runner's answer as it came.
    ShellOutcome create(const std::filesystem::path& location, const std::filesystem::path& zip) const;

    static std::int64_t countListedEntries(const QString& listing);
    static bool listingIsSafe(const QString& listing);
};

} // namespace sorvaline
