/*
 * Finds repositories through a shared home walk and gives paths a comparable spelling. Comparison
 * works on sets of spellings: normalizedPath makes every form of a path, and two paths match when
 * their sets meet or when one lies below a form of the other.
 */
#include "sources/WorktreeDiscovery.h"

#include "sources/HomeWalk.h"
#include "system/AppActivity.h"

namespace sorvaline::WorktreeDiscovery {

const std::set<std::string, std::less<>>& skippedNames()
{
    static const std::set<std::string, std::less<>> names{"Library", "node_modules"};
    return names;
}

Repositories repositories(const std::filesystem::path& folder, int depth)
{
    return HomeWalk::read(folder, depth, HomeWalk::Reading::projectsAndRepositories).repositories;
}

std::filesystem::path standardized(const std::filesystem::path& url)
{
    auto path = url.lexically_normal();
    const std::string& text = path.native();
    // Normalizing leaves "/a/b/" with its last slash, which would make filename() empty; the size
    // check spares the root "/".
    if (text.size() > 1 && text.back() == '/')
        path = std::filesystem::path(text.substr(0, text.size() - 1));
    return path;
}

QSet<QString> normalizedPath(const std::filesystem::path& url)
{
    QSet<QString> forms;
    for (const auto& form : equivalentPaths(standardized(url))) {
        const QString text = QString::fromStdString(standardized(form).native());
        forms.insert(text);
        // Dropping eight characters turns "/private/tmp/a" into "/tmp/a", so both spellings are in
        // the set.
        if (text.startsWith(QStringLiteral("/private/")))
            forms.insert(text.mid(8));
    }
    return forms;
}

bool pathContainsComponent(const QSet<QString>& forms, const QStringList& texts)
{
    for (const QString& rawText : texts) {
        const QString text = rawText.toLower();
        for (const QString& rawForm : forms) {
            const QString form = rawForm.toLower();
            // The added slash lets "/a/b" match "/a/b/c" but not "/a/bc".
            if (text == form || text.startsWith(form + u'/'))
                return true;
        }
    }
    return false;
}

} // namespace sorvaline::WorktreeDiscovery
