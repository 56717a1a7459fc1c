#include "sources/PathOverlap.h"

#include "files/PathRelations.h"

#include <QString>

#include <algorithm>

namespace sorvaline {

namespace {

std::vector<QString> lowerComponents(const std::filesystem::path& url)
{
    std::vector<QString> parts;
    for (const std::string& piece : pathComponents(url))
        parts.push_back(QString::fromStdString(piece).toLower());
    return parts;
}

} // namespace

bool overlapsAny(const std::filesystem::path& url, const std::vector<std::filesystem::path>& claimed)
{
    const auto mine = lowerComponents(url);
    return std::any_of(claimed.begin(), claimed.end(), [&](const std::filesystem::path& other) {
        const auto theirs = lowerComponents(other);
        return componentsStartWith(theirs, mine) || componentsStartWith(mine, theirs);
    });
}

} // namespace sorvaline
