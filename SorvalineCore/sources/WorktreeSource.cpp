#include "sources/WorktreeSource.h"

#include "sources/WorktreeDiscovery.h"
#include "texts/CopyAgentSources.h"

namespace sorvaline {

std::optional<QString> WorktreeSource::codingToolLock(const std::filesystem::path& worktree, AppActivity& activity)
{
    const QSet<QString> forms = WorktreeDiscovery::normalizedPath(worktree);
    bool unknown = false;
    for (const auto* answer : {&activity.openPaths(), &activity.workingDirectories()}) {
        if (answer->isUnknown()) {
            unknown = true;
            continue;
        }
        QStringList texts;
        for (const auto& path : *answer->value())
            texts.append(QString::fromStdString(path.native()));
        if (WorktreeDiscovery::pathContainsComponent(forms, texts))
            return Copy::runningClaudeCodeCodex();
    }
    if (unknown)
        return Copy::couldNotCheckWhetherRunningCoding();
    return std::nullopt;
}

} // namespace sorvaline
