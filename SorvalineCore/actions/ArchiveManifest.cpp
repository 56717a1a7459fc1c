/*
 * Reads and writes the list of archive entries as versioned JSON. load separates a missing file
 * from an unreadable one and leaves the parsing to decode; write hands the entries to the shared
 * manifest writer.
 */
#include "actions/ArchiveManifest.h"

#include "actions/ManifestFile.h"
#include "actions/ManifestJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace sorvaline {

namespace {

ArchiveError unreadable()
{
    return ArchiveError(ArchiveError::Kind::manifestUnreadable);
}

} // namespace

std::expected<ArchiveManifest, ArchiveError> ArchiveManifest::decode(const QByteArray& bytes)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(unreadable());
    const QJsonObject object = document.object();
    const auto version = ManifestJson::integer(object.value(QStringLiteral("version")));
    const QJsonValue entries = object.value(QStringLiteral("entries"));
    // A missing "entries" key yields an undefined value, which is no array and is refused here as
    // well.
    if (!version || *version != currentVersion || !entries.isArray())
        return std::unexpected(unreadable());
    ArchiveManifest manifest;
    for (const auto& value : entries.toArray()) {
        auto entry = ArchiveEntry::fromJson(value);
        // One bad entry fails the whole list. If it were skipped, the store's repair would see its
        // folder as owned by no entry and remove it.
        if (!entry)
            return std::unexpected(unreadable());
        manifest.entries.push_back(std::move(*entry));
    }
    return manifest;
}

std::expected<std::vector<ArchiveEntry>, ArchiveError> ArchiveManifest::load(const std::filesystem::path& url)
{
    const auto bytes = readManifestFile(url);
    if (!bytes)
        return std::unexpected(unreadable());
    // The outer result tells whether reading worked, the inner one whether there was a file; no
    // file means an empty list, not an error.
    if (!*bytes)
        return std::vector<ArchiveEntry>{};
    auto manifest = decode(**bytes);
    if (!manifest)
        return std::unexpected(manifest.error());
    return std::move(manifest->entries);
}

std::expected<void, SystemCallError> ArchiveManifest::write(const std::vector<ArchiveEntry>& entries,
                                                            const std::filesystem::path& url)
{
    // Stamps currentVersion, the only version decode accepts.
    return writeManifestFile(currentVersion, entries, url);
}

} // namespace sorvaline
