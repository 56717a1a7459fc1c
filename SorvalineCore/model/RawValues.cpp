// Raw string values of the model's plain enumerations: the case names.
#include "model/Bucket.h"
#include "model/SafetyLevel.h"
#include "model/SourceID.h"
#include "model/WorktreeOrigin.h"

namespace sorvaline {

namespace {

// The reverse of rawValue for any enumeration that has a rawValue overload and an array of its
// values. It compares against rawValue's own output, so no second table of names needs to be kept
// in step. N is deduced from the array, so adding a value there needs no change here.
template <typename E, std::size_t N>
std::optional<E> fromRaw(const std::array<E, N>& all, const QString& raw)
{
    // A value missing from the array would still be written by rawValue but never read back.
    for (E value : all) {
        if (rawValue(value) == raw)
            return value;
    }
    // The comparison is exact and case-sensitive: "Docker" finds nothing, while "docker" gives
    // SourceID::docker.
    return std::nullopt;
}

} // namespace

QString rawValue(SourceID id)
{
    // Without a default, compilers can warn about an enumerator that has no case. Renaming a
    // string here also changes what sourceIDFromRaw accepts, so text written with the old one is
    // no longer recognised.
    switch (id) {
    case SourceID::claudeCode: return QStringLiteral("claudeCode");
    case SourceID::codex: return QStringLiteral("codex");
    case SourceID::claudeDesktop: return QStringLiteral("claudeDesktop");
    case SourceID::cursor: return QStringLiteral("cursor");
    case SourceID::localModels: return QStringLiteral("localModels");
    case SourceID::worktrees: return QStringLiteral("worktrees");
    case SourceID::xcode: return QStringLiteral("xcode");
    case SourceID::simulators: return QStringLiteral("simulators");
    case SourceID::packageCaches: return QStringLiteral("packageCaches");
    case SourceID::buildArtifacts: return QStringLiteral("buildArtifacts");
    case SourceID::editors: return QStringLiteral("editors");
    case SourceID::android: return QStringLiteral("android");
    case SourceID::docker: return QStringLiteral("docker");
    case SourceID::systemData: return QStringLiteral("systemData");
    case SourceID::appCaches: return QStringLiteral("appCaches");
    case SourceID::browserCaches: return QStringLiteral("browserCaches");
    case SourceID::logs: return QStringLiteral("logs");
    case SourceID::tempFiles: return QStringLiteral("tempFiles");
    }
    // Reached only by a number cast to SourceID that matches no case; the result is a null string.
    return {};
}

std::optional<SourceID> sourceIDFromRaw(const QString& raw) { return fromRaw(allSourceIDs, raw); }

QString rawValue(SafetyLevel level)
{
    switch (level) {
    case SafetyLevel::green: return QStringLiteral("green");
    case SafetyLevel::yellow: return QStringLiteral("yellow");
    case SafetyLevel::locked: return QStringLiteral("locked");
    }
    return {};
}

std::optional<SafetyLevel> safetyLevelFromRaw(const QString& raw) { return fromRaw(allSafetyLevels, raw); }

QString rawValue(Bucket bucket)
{
    // These strings also serve bucketFromRaw, so two buckets must not share one: the earlier in
    // allBuckets would win for both.
    switch (bucket) {
    case Bucket::needs: return QStringLiteral("needs");
    case Bucket::safe: return QStringLiteral("safe");
    case Bucket::comesBack: return QStringLiteral("comesBack");
    case Bucket::yourCall: return QStringLiteral("yourCall");
    case Bucket::notShown: return QStringLiteral("notShown");
    }
    return {};
}

std::optional<Bucket> bucketFromRaw(const QString& raw) { return fromRaw(allBuckets, raw); }

QString rawValue(WorktreeOrigin origin)
{
    // "claudeCode", "codex" and "cursor" are also raw values of SourceID. A raw string therefore
    // does not tell its enumeration, and the caller must pick the matching reader.
    switch (origin) {
    case WorktreeOrigin::claudeCode: return QStringLiteral("claudeCode");
    case WorktreeOrigin::codex: return QStringLiteral("codex");
    case WorktreeOrigin::cursor: return QStringLiteral("cursor");
    case WorktreeOrigin::other: return QStringLiteral("other");
    }
    return {};
}

std::optional<WorktreeOrigin> worktreeOriginFromRaw(const QString& raw) { return fromRaw(allWorktreeOrigins, raw); }

} // namespace sorvaline
