#pragma once
// The settings page's ports over the real services of this desktop: the XDG autostart entry as the
// login item, the build's crash-report endpoint, the deletion log of the environment's stores and the
// platform file dialog as the save panel.
#include "services/CrashReporting.h"
#include "vocabulary/AppEnvironment.h"
#include "viewmodels/SaveLocationChoosing.h"
#include "viewmodels/SettingsPorts.h"

#include <filesystem>
#include <memory>

namespace sorvaline {

// `crashReporter` is the reporter the application already runs, if any; without one a live reporter
// is made when the build has an endpoint, else one that does nothing.
SettingsPorts makeLiveSettingsPorts(const AppEnvironment& environment,
                                    std::shared_ptr<CrashReporting> crashReporter = nullptr);

// The platform's file dialog, asking for a CSV file name.
class FileDialogSaveLocation : public SaveLocationChoosing {
public:
    std::optional<std::filesystem::path> chooseCSVDestination(const QString& suggestedName) override;
};

} // namespace sorvaline
