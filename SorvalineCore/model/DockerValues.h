#pragma once
// The values Docker prints as text (sizes, counts), the argument checks shared by the Docker source and
// the action executor, and the record-level answers the Docker source needs. All pure.
#include "model/DockerDiskUsage.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace sorvaline {

// Decimal units (kB = 1000 bytes) in exact integer arithmetic, rounded half up; none beyond 2^63-1.
std::optional<std::int64_t> parseDockerSize(const QString& text);
// One to nine digits and nothing else.
std::optional<std::int64_t> parseDockerCount(const std::optional<QString>& text);

// "sha256:" and 64 lower-case hex digits, or 12 to 64 lower-case hex digits.
bool isDockerImageReference(const QString& text);
// An ASCII letter or digit, then letters, digits, "_", "." or "-".
bool isDockerVolumeName(const QString& text);
// "repository:tag" in Docker's reference grammar (an optional registry host, a name or a bracketed IPv6
// address, and port, lower-case path components, a tag of word characters, points and hyphens); it never
// begins with "-", nor with "sha256:", which Docker reads as an image id.
bool isDockerTagReference(const QString& text);
// The tag as Docker's own lists name it, without the default registry: two texts name one tag exactly
// when these are equal.
QString familiarDockerTag(const QString& tag);

template <typename Record>
struct DockerUnique {
    Record record;
    bool listedMoreThanOnce = false;
    bool operator==(const DockerUnique&) const = default;
};

// First occurrences in input order; keys are the image's id and the volume's name.
std::vector<DockerUnique<DockerImageRecord>> uniqueImages(const std::vector<DockerImageRecord>& images);
std::vector<DockerUnique<DockerVolumeRecord>> uniqueVolumes(const std::vector<DockerVolumeRecord>& volumes);

// Sum of the readable sizes of the records known not to be in use and not shared with an image, as
// Docker counts what is reclaimable; saturates at 2^63-1.
std::int64_t reclaimableBuildCacheBytes(const std::vector<DockerBuildCacheRecord>& records);
// A record whose use is unknown, or an unused one whose size is missing or unreadable.
bool hasUnreadableBuildCacheRecord(const std::vector<DockerBuildCacheRecord>& records);

// "repository:tag", the repository alone, or the first 12 characters of the id without "sha256:".
QString dockerImageDisplayName(const DockerImageRecord& image);
// Whether a repository or tag the client reports names something: "<none>" and an empty one do not.
bool isDockerName(const std::optional<QString>& value);

} // namespace sorvaline
