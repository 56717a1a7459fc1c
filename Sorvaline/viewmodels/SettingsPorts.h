#pragma once
// The services behind the settings page's side effects, in one value so the view model can be built
// over substitutes.
#include "services/CrashReporting.h"
#include "vocabulary/CommandLineTool.h"
#include "vocabulary/DeletionLogExport.h"
#include "vocabulary/LoginItemControlling.h"
#include "viewmodels/SaveLocationChoosing.h"

#include <filesystem>
#include <memory>

namespace sorvaline {

struct SettingsPorts {
    std::shared_ptr<LoginItemControlling> loginItem;
    CrashReportingConfiguration crashConfiguration = CrashReportingConfiguration::notConfigured;
    std::shared_ptr<CrashReporting> crashReporter;
    DeletionLogExport deletionLog;
    // Where the deletion-log export goes.
    std::shared_ptr<SaveLocationChoosing> savePanel;
    // The command-line helper the page offers to link and agents to run; the program's own unless given.
    std::filesystem::path helperPath = installedHelperPath();
};

} // namespace sorvaline
