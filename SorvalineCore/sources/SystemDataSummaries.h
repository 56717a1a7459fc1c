#pragma once
// Show-only items for the large folders that macOS counts as system data, and for the installers and
// archives in the Downloads folder. Nothing here is ever removed.
#include "files/SystemCallError.h"
#include "model/ScanResult.h"
#include "scan/ScanContext.h"
#include "system/DirectoryStats.h"

#include <QString>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvaline {

namespace SystemDataSummaries {

struct Summary {
    QString id;
    QString title;
    QString path; // below the home folder
    QString what;
};

struct Built {
    ScanItem item;
    bool partial = false;
    std::optional<QString> error;
};

ScanResult make(const ScanContext& context);
std::optional<Built> downloadsItem(const ScanContext& context);
// The failure when the folder cannot be read.
std::expected<std::vector<std::string>, SystemCallError> folderNames(const std::filesystem::path& folder);

// The five folders, in order, and the Downloads row, localized when first used.
const std::vector<Summary>& summaries();
const Summary& downloads();

} // namespace SystemDataSummaries

} // namespace sorvaline
