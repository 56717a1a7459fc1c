#pragma once
// Whether the commits of a worktree are safe elsewhere: on the default branch, on a remote
// branch, or merged through a GitHub pull request.
#include <QString>

#include <cstdint>
#include <utility>

namespace sorvaline {

struct Integration {
    enum class Kind { merged, pushed, squashMerged, notIntegrated, unknown };

    Kind kind = Kind::unknown;
    QString branch; // merged: the default branch it is on; pushed: the remote branch ("origin/x")
    qint64 pr = 0;  // squashMerged: the pull request number

    static Integration merged(QString into) { return {Kind::merged, std::move(into), 0}; }
    static Integration pushed(QString to) { return {Kind::pushed, std::move(to), 0}; }
    static Integration squashMerged(qint64 pr) { return {Kind::squashMerged, {}, pr}; }
    static Integration notIntegrated() { return {Kind::notIntegrated, {}, 0}; }
    static Integration unknown() { return {Kind::unknown, {}, 0}; }

    bool operator==(const Integration&) const = default;
};

} // namespace sorvaline
