/*
 * Decodes Docker's JSON in two forms: one object with arrays of images, volumes and build cache
 * records, and a list with one object a line. Small field readers return either a value or an
 * error text; the image and volume decoders run all of theirs and report the first error, and
 * strictArray stops at the first record that fails. The build cache goes through lenient readers
 * that give an empty optional where the strict ones give an error.
 */
#include "model/DockerDiskUsage.h"

#include "model/DockerValues.h"
#include "model/JsonDecoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace sorvaline {

namespace {

// A missing key and a wrong type give different errors. A JSON null is a wrong type here, since
// only a missing key reads as undefined.
std::expected<QString, QString> requiredText(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return std::unexpected(json::missingKey(key));
    if (!value.isString())
        return std::unexpected(json::wrongType(key, "String"));
    return value.toString();
}

// Absent or null is none; anything else must be text.
std::expected<std::optional<QString>, QString> optionalText(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::optional<QString>{};
    if (!value.isString())
        return std::unexpected(json::wrongType(key, "String"));
    return std::optional<QString>(value.toString());
}

// The first failure among fields decoded one by one, in order.
template <typename... Fields>
std::optional<QString> firstError(const std::expected<Fields, QString>&... fields)
{
    // The fold runs left to right and keeps the first error it meets: for a good field, then
    // errors A and B, it goes from none to A and stays there.
    std::optional<QString> error;
    ((error = error ? error : fields ? std::nullopt : std::optional<QString>(fields.error())), ...);
    return error;
}

std::expected<DockerImageRecord, QString> image(const QJsonValue& value)
{
    if (!value.isObject())
        return std::unexpected(QStringLiteral("An image is not an object."));
    const QJsonObject object = value.toObject();
    // All five fields are read before any is checked, so the dereferences at the end run only when
    // each holds a value. There *repository is itself an optional, empty when the key was absent
    // or null.
    auto id = requiredText(object, "ID");
    auto repository = optionalText(object, "Repository");
    auto tag = optionalText(object, "Tag");
    auto containers = optionalText(object, "Containers");
    auto uniqueSize = requiredText(object, "UniqueSize");
    if (const auto error = firstError(id, repository, tag, containers, uniqueSize))
        return std::unexpected(*error);
    return DockerImageRecord{*id, *repository, *tag, *containers, *uniqueSize};
}

std::expected<DockerVolumeRecord, QString> volume(const QJsonValue& value)
{
    if (!value.isObject())
        return std::unexpected(QStringLiteral("A volume is not an object."));
    const QJsonObject object = value.toObject();
    auto name = requiredText(object, "Name");
    auto links = optionalText(object, "Links");
    auto size = requiredText(object, "Size");
    if (const auto error = firstError(name, links, size))
        return std::unexpected(*error);
    return DockerVolumeRecord{*name, *links, *size};
}

// A missing key, a null and a number all come out as an empty optional, so the caller cannot tell
// them apart.
std::optional<QString> lenientText(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// Docker has printed these flags both as JSON Booleans and as the texts "true" and "false".
std::optional<bool> lenientFlag(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isBool())
        return value.toBool();
    if (value.isString()) {
        if (value.toString() == u"true")
            return true;
        if (value.toString() == u"false")
            return false;
    }
    // Unknown is not the same as false: with inUse unknown, reclaimableBuildCacheBytes skips the
    // record and hasUnreadableBuildCacheRecord reports it.
    return std::nullopt;
}

DockerBuildCacheRecord buildCacheRecord(const QJsonValue& value)
{
    if (!value.isObject())
        return {};
    const QJsonObject object = value.toObject();
    return DockerBuildCacheRecord{lenientText(object, "ID"), lenientFlag(object, "InUse"),
                                  lenientFlag(object, "Shared"), lenientText(object, "Size")};
}

// A missing key is an error, while an empty array gives an empty vector. One bad element discards
// the records decoded before it, so the caller gets the whole list or an error, never a part.
template <typename Record, typename Decode>
std::expected<std::vector<Record>, QString> strictArray(const QJsonObject& top, const char* key, Decode decode)
{
    const QJsonValue value = top.value(QLatin1String(key));
    if (value.isUndefined())
        return std::unexpected(json::missingKey(key));
    if (!value.isArray())
        return std::unexpected(json::wrongType(key, "Array"));
    std::vector<Record> records;
    for (const QJsonValue& element : value.toArray()) {
        auto record = decode(element);
        if (!record)
            return std::unexpected(record.error());
        records.push_back(std::move(*record));
    }
    return records;
}

} // namespace

std::expected<DockerDiskUsage, QString> DockerDiskUsage::parse(const QString& text)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return std::unexpected(parseError.errorString());
    if (!document.isObject())
        return std::unexpected(QStringLiteral("The report is not a JSON object."));
    const QJsonObject top = document.object();
    auto images = strictArray<DockerImageRecord>(top, "Images", image);
    if (!images)
        return std::unexpected(images.error());
    auto volumes = strictArray<DockerVolumeRecord>(top, "Volumes", volume);
    if (!volumes)
        return std::unexpected(volumes.error());
    // The build cache is read only after both strict lists have succeeded. A missing key or a
    // value that is not an array leaves it empty, which looks the same as a report with no cache
    // records.
    DockerDiskUsage usage{std::move(*images), std::move(*volumes), {}};
    const QJsonValue cache = top.value(QLatin1String("BuildCache"));
    if (cache.isArray())
        for (const QJsonValue& element : cache.toArray())
            usage.buildCache.push_back(buildCacheRecord(element));
    return usage;
}

std::expected<DockerImageTags, QString> DockerImageTags::parse(const QString& text)
{
    DockerImageTags tags;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        // Trimming also catches a line that holds only a carriage return. Text with nothing but
        // blank lines gives an empty map, not an error.
        if (line.trimmed().isEmpty())
            continue;
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError)
            return std::unexpected(parseError.errorString());
        if (!document.isObject())
            return std::unexpected(QStringLiteral("An image is not an object."));
        const QJsonObject object = document.object();
        // Unlike in the disk-usage report, the repository and tag must be present here; one line
        // without them fails the whole list.
        auto id = requiredText(object, "ID");
        auto repository = requiredText(object, "Repository");
        auto tag = requiredText(object, "Tag");
        if (const auto error = firstError(id, repository, tag))
            return std::unexpected(*error);
        // Indexing creates the entry even if no tag is added below, so an untagged image is in the
        // map with an empty list rather than missing from it.
        QStringList& listed = tags.byID[*id];
        const QString reference = *repository + u':' + *tag;
        // Lines for "app" with tags "1", "2" and "1" again leave "app:1" and "app:2", in that
        // order.
        if (isDockerName(*repository) && isDockerName(*tag) && !listed.contains(reference))
            listed.append(reference);
    }
    return tags;
}

} // namespace sorvaline
