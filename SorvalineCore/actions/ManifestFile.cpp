#include "actions/ManifestFile.h"

#include "files/RegularFile.h"

#include <QJsonDocument>

namespace sorvaline {

QByteArray encodeManifest(int version, const QJsonArray& entries)
{
    const QJsonObject envelope{{QStringLiteral("entries"), entries}, {QStringLiteral("version"), version}};
    QByteArray json = QJsonDocument(envelope).toJson(QJsonDocument::Indented);
    // JSON has no "/" outside strings, so this escapes exactly the slashes inside them.
    json.replace("/", "\\/");
    return json;
}

std::expected<std::optional<QByteArray>, SystemCallError> readManifestFile(const std::filesystem::path& path)
{
    return readRegularFile(path, maxManifestBytes);
}

} // namespace sorvaline
