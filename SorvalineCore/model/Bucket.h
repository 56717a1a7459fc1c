#pragma once
// What kind of space an item or a region of the disk is.
#include <QString>

#include <array>
#include <optional>

namespace sorvaline {

enum class Bucket { needs, safe, comesBack, yourCall, notShown };

inline constexpr std::array<Bucket, 5> allBuckets = {
    Bucket::needs, Bucket::safe, Bucket::comesBack, Bucket::yourCall, Bucket::notShown};

QString rawValue(Bucket bucket);
std::optional<Bucket> bucketFromRaw(const QString& raw);

} // namespace sorvaline
