#include "rules/RuleEngine.h"

#include "files/FileStatus.h"
#include "system/ChildNames.h"
#include "system/ToolPlace.h"

#include <sys/stat.h>

#include <algorithm>

namespace sorvaline {

namespace {

std::vector<std::filesystem::path> expand(const std::filesystem::path& folder, const QString& component)
{
    // A literal name is joined without asking the disk; evaluate drops it later if it does not
    // exist. Only an exact "*" is a wildcard, so "a*" is a plain name.
    if (component != QStringLiteral("*"))
        return {folder / component.toStdString()};
    std::vector<std::filesystem::path> out;
    for (const std::string& name : childNames(folder).names)
        if (!name.starts_with('.'))
            out.push_back(folder / name);
    return out;
}

} // namespace

std::vector<std::filesystem::path> RuleEngine::evaluate(const Rule& rule, const std::filesystem::path& home,
                                                     const std::stop_token& stop)
{
    if (rule.relativePath.startsWith(QLatin1Char('/')))
        return {};
    // Skipping empty parts makes "a//b/" the same as "a/b".
    const QStringList components = rule.relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A rule without components is still valid when a given value names the folder; with neither,
    // the base folder itself would be the result.
    if ((components.isEmpty() && rule.given.empty()) || components.contains(QStringLiteral("..")))
        return {};
    if (!rule.anchor.empty() && !isTrustedAnchor(rule.anchor, home))
        return {};

    // Existence is tested once at the end, not after every component.
    const std::filesystem::path base = rule.anchor.empty() ? home : rule.anchor;
    std::vector<std::filesystem::path> candidates{rule.given.empty() ? base : base / rule.given};
    for (const QString& component : components) {
        std::vector<std::filesystem::path> next;
        for (const std::filesystem::path& url : candidates) {
            // A stop gives up the whole result rather than returning a partial list.
            if (stop.stop_requested())
                return {};
            std::vector<std::filesystem::path> expanded = expand(url, component);
            next.insert(next.end(), std::make_move_iterator(expanded.begin()), std::make_move_iterator(expanded.end()));
        }
        candidates = std::move(next);
    }

    std::vector<std::filesystem::path> existing;
    for (std::filesystem::path& url : candidates) {
        if (stop.stop_requested())
            return {};
        // Links are followed, so a link whose target is missing is dropped, as is a path whose
        // status cannot be read.
        if (statusOf(url, FollowLinks::yes))
            existing.push_back(std::move(url));
    }
    sortByPath(existing);
    return existing;
}

void sortByPath(std::vector<std::filesystem::path>& paths)
{
    std::stable_sort(paths.begin(), paths.end(), [](const std::filesystem::path& a, const std::filesystem::path& b) {
        // Comparing bytes puts "B" before "a", independent of the locale.
        return a.native() < b.native();
    });
}

} // namespace sorvaline
