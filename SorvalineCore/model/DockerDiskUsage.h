#pragma once
// Docker's verbose disk-usage report as records: images and volumes decoded strictly, the build cache
// decoded forgivingly so that one odd entry never hides the rest.
#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QString>

#include <expected>
#include <optional>
#include <vector>

namespace sorvaline {

struct DockerImageRecord {
    QString id;
    std::optional<QString> repository;
    std::optional<QString> tag;
    std::optional<QString> containers; // as Docker prints it
    QString uniqueSize;                // as Docker prints it, for example 1.23GB

    bool operator==(const DockerImageRecord&) const = default;
};

struct DockerVolumeRecord {
    QString name;
    std::optional<QString> links;
    QString size;

    bool operator==(const DockerVolumeRecord&) const = default;
};

// Every field is optional; an element that is not an object gives a record with every field empty.
struct DockerBuildCacheRecord {
    std::optional<QString> id;
    std::optional<bool> inUse;
    std::optional<bool> shared;
    std::optional<QString> size;

    bool operator==(const DockerBuildCacheRecord&) const = default;
};

struct DockerDiskUsage {
    std::vector<DockerImageRecord> images;
    std::vector<DockerVolumeRecord> volumes;
    std::vector<DockerBuildCacheRecord> buildCache;

    // The error says why the report could not be read; nothing in "BuildCache" makes it fail.
    static std::expected<DockerDiskUsage, QString> parse(const QString& text);

    bool operator==(const DockerDiskUsage&) const = default;
};

// Every tag of each image, from Docker's image list printed one JSON object a line, one line a tag
// (`image ls --no-trunc --format '{{json .}}'`): the disk-usage report names an image by its first tag only.
struct DockerImageTags {
    // "repository:tag" texts by the image's id as printed, in the list's order; an untagged image has none.
    QHash<QString, QStringList> byID;

    // The error says why the list could not be read.
    static std::expected<DockerImageTags, QString> parse(const QString& text);

    bool operator==(const DockerImageTags&) const = default;
};

} // namespace sorvaline
