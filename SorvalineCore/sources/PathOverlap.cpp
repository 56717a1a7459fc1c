#include "sources/PathOverlap.h"

#include <QString>

#include <algorithm>

namespace sorvaline {

namespace {

// Standardized: empty and "." components dropped, ".." takes back the one before it.
std::vector<QString> lowerComponents(const std::filesystem::path& url)
{
    std::vector<QString> parts;
    for (const auto& piece : url) {
        const std::string& text = piece.native();
        if (text.empty() || text == ".")
            continue;
        if (text == "..") {
            if (parts.size() > 1)
                parts.pop_back();
            continue;
        }
        parts.push_back(QString::fromStdString(text).toLower());
    }
    return parts;
}

bool isPrefix(const std::vector<QString>& a, const std::vector<QString>& b)
{
    return a.size() <= b.size() && std::equal(a.begin(), a.end(), b.begin());
}

} // namespace

bool overlapsAny(const std::filesystem::path& url, const std::vector<std::filesystem::path>& claimed)
{
    const auto mine = lowerComponents(url);
    return std::any_of(claimed.begin(), claimed.end(), [&](const std::filesystem::path& other) {
        const auto theirs = lowerComponents(other);
        return isPrefix(mine, theirs) || isPrefix(theirs, mine);
    });
}

} // namespace sorvaline
