#pragma once
// One row of a rule-based source's catalogue: where candidates lie under the home folder and what an
// item found there is.
#include "model/ActionKind.h"
#include "model/Explanation.h"
#include "model/SafetyLevel.h"
#include "system/ProcessInspecting.h"
#include "system/ToolPlace.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>

namespace sorvaline {

struct Rule {
    QString id;
    // Components separated by "/"; a component that is exactly "*" stands for any entry not starting with ".".
    QString relativePath;
    SafetyLevel safety = SafetyLevel::green;
    ActionKind action;
    bool irreversible = false;
    Explanation explanation;
    QStringList lockWhenRunning;
    // The folder `relativePath` lies below: empty for the home folder. Another folder (a base folder the
    // user moved out of the home) is read only while it is a trusted anchor.
    std::filesystem::path anchor = {};
    // The steps from the anchor that a value gave, read as characters before `relativePath`.
    std::filesystem::path given = {};
    // Reads the rule's candidates at `place` (below the home or anchored outside it), `below` appended.
    void placeAt(const ToolPlace& place, const std::filesystem::path& home, const QString& below = {});

    // Answers for one application name: known running, known not running, or unknown.
    using RunningChecker = std::function<ProcessQuery<bool>(const QString& appName)>;

    // A running application's text wins over an unknown one's, whatever their order in the list.
    std::optional<QString> runningLockReason(const RunningChecker& checker) const;

    bool operator==(const Rule&) const = default;
};

} // namespace sorvaline
