#pragma once
// The one writer of the JSON manifests: {"entries": [...], "version": n}, pretty-printed with sorted
// keys, replaced atomically and synced to stable storage with its folder. Generic over the entry record,
// which needs `QJsonObject toJson() const`. Also the reader's file access, shared by both stores.
#include "files/AtomicFileWrite.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

namespace sorvaline {

// The envelope as the manifests store it; forward slashes in strings are escaped as "\/".
QByteArray encodeManifest(int version, const QJsonArray& entries);

template <typename Entry>
std::expected<void, SystemCallError> writeManifestFile(int version, const std::vector<Entry>& entries,
                                                       const std::filesystem::path& destination)
{
    QJsonArray array;
    for (const auto& entry : entries)
        array.append(entry.toJson());
    return writeFileAtomically(encodeManifest(version, array), destination);
}

// Far beyond any real manifest, and small enough to decode in memory.
inline constexpr std::size_t maxManifestBytes = std::size_t(64) * 1024 * 1024;

// The manifest's bytes; none only when nothing is at the path (ENOENT). Any other failure, of lstat or of
// the read, is an error, so that an unreadable file never passes for an empty list; so is something other
// than a regular file, and a file above maxManifestBytes.
std::expected<std::optional<QByteArray>, SystemCallError> readManifestFile(const std::filesystem::path& path);

} // namespace sorvaline
