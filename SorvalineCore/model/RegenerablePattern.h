#pragma once
// One shape of regenerable output: a glob path below one of the regenerable roots, and how it is removed.
#include "model/Bucket.h"

#include <QString>

#include <optional>

namespace sorvaline {

struct RegenerablePattern {
    // `claudeDesktopData` is Claude Desktop's data folder in the home folder, which lies elsewhere on
    // each platform.
    enum class Root { home, userTemp, claudeTemp, claudeDesktopData };

    QString id;            // the payload of a removeRegenerable action
    Root root = Root::home;
    QString relativePath;  // components separated by "/"; a component "*" matches any one component
    Bucket bucket = Bucket::safe;
    std::optional<int> minimumAgeDays; // only entries unchanged for this many days are removed
    bool removesContentsOnly = false;  // empty the matched folder but keep it

    bool operator==(const RegenerablePattern&) const = default;
};

} // namespace sorvaline
