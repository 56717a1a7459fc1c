/*
 * Fills in a rule's location from a tool place, and turns its list of application names into at
 * most one lock text.
 */
#include "rules/Rule.h"

#include "texts/Copy.h"

namespace sorvaline {

void Rule::placeAt(const ToolPlace& place, const std::filesystem::path& home, const QString& below)
{
    // An empty anchor makes RuleEngine::evaluate start at the home and skip the trust check.
    anchor = place.anchor == home ? std::filesystem::path() : place.anchor;
    given = place.given;
    // "Logs" with "old" below gives "Logs/old"; if either is empty, no separator is added.
    relativePath = below.isEmpty() ? place.below : place.below.isEmpty() ? below : place.below + u'/' + below;
}

std::optional<QString> Rule::runningLockReason(const RunningChecker& checker) const
{
    // Every name is asked before deciding, so answers[i] belongs to lockWhenRunning[i] in both
    // passes. The first pass looks only for running applications, which gives them priority.
    std::vector<ProcessQuery<bool>> answers;
    answers.reserve(lockWhenRunning.size());
    for (const QString& name : lockWhenRunning)
        answers.push_back(checker(name));
    for (qsizetype i = 0; i < lockWhenRunning.size(); ++i)
        if (answers[i].isKnown() && *answers[i].value())
            return Copy::appRunningLock(lockWhenRunning[i]);
    for (qsizetype i = 0; i < lockWhenRunning.size(); ++i)
        if (answers[i].isUnknown())
            return Copy::appRunningUnknownLock(lockWhenRunning[i]);
    return std::nullopt;
}

} // namespace sorvaline
