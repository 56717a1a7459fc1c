#pragma once
// A crash reporter that counts its calls and a save panel that answers what the test set.
#include "services/CrashReporting.h"
#include "viewmodels/SaveLocationChoosing.h"

#include <QStringList>

namespace sorvaline::testing {

class CountingCrashReporter : public CrashReporting {
public:
    QStringList calls;
    void start() override { calls.append(QStringLiteral("start")); }
    void stop() override { calls.append(QStringLiteral("stop")); }
};

class ScriptedSaveLocation : public SaveLocationChoosing {
public:
    // Nothing means the user cancels.
    std::optional<std::filesystem::path> answer;
    QStringList suggestedNames;

    std::optional<std::filesystem::path> chooseCSVDestination(const QString& suggestedName) override
    {
        suggestedNames.append(suggestedName);
        return answer;
    }
};

} // namespace sorvaline::testing
