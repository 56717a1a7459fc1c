#pragma once
// Where quarantined files go: one root per volume (".Sorvaline-Quarantine" in the home folder for the
// home volume, at the mount point for any other), and below it one folder per local day and per entry.
#include "files/HeldFolder.h"
#include "actions/QuarantineError.h"
#include "system/VolumeLocator.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace sorvaline {

// A refused root, or the volume lookup's own failure (which callers map for themselves).
using QuarantineRootError = std::variant<QuarantineError, SystemCallError, VolumeLocatorError>;
// The checked quarantine root that serves the volume of a location.
using QuarantineRootFunction =
    std::function<std::expected<std::filesystem::path, QuarantineRootError>(const std::filesystem::path&)>;

namespace QuarantineLayout {

QString rootFolderName();

// Built once over the home folder as given (not resolved); always uses the live volume test.
QuarantineRootFunction makeQuarantineRoot(const std::filesystem::path& home);

// An existing root must be a real, writable folder; a missing one needs a writable folder as parent.
// Nothing is created.
std::expected<void, QuarantineError> validateQuarantineRoot(const std::filesystem::path& root);

// The index, "-" and the original name, cut at a character boundary to fit the file system's name limit;
// the index keeps every stored name of an entry unique, and the manifest keeps the original.
std::string storedName(std::size_t index, const std::string& originalName);

// "%04d-%02d-%02d" of the date's day in the given zone (the system's by default), ASCII digits.
QString dayFolderName(const QDateTime& date, const QTimeZone& zone = QTimeZone::systemTimeZone());
// Ten characters, "-" fifth and eighth, ASCII digits elsewhere.
bool isDayFolderName(const QString& name);

// The resolved entry folder holding a stored path when it is named by the entry's id, lies in a day
// folder, and that day folder lies directly in the root (same device and inode); none otherwise.
std::optional<std::filesystem::path> storedEntryFolder(const std::filesystem::path& stored, const QUuid& entryID,
                                                       const std::filesystem::path& root);

// An entry folder that storedEntryFolder answered, opened without following a link at any component and
// proven, through "..", to lie in a day folder directly in the root (device and inode); none otherwise.
std::optional<HeldFolder> holdEntryFolder(const std::filesystem::path& entryFolder, const std::filesystem::path& root);

// Removes a held entry folder and then its day folder, each only when empty, through the folders above them.
void removeEmptyEntryFolder(const HeldFolder& entryFolder, const std::filesystem::path& entryFolderPath);

} // namespace QuarantineLayout
} // namespace sorvaline
