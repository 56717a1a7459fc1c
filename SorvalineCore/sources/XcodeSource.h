#pragma once
// Scan source: Xcode's project build data, archives and device support, offered for quarantine, and
// its three caches, removed directly as regenerable output.
#include "model/Explanation.h"
#include "rules/RuleEntry.h"
#include "scan/SourceBase.h"
#include "system/AgentApp.h"
#include "system/AppActivity.h"
#include "sources/MeasurePath.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <stop_token>
#include <vector>

namespace sorvaline {

class XcodeSource final : public SourceBase {
public:
    // A folder whose sub-folders become quarantine items.
    struct FolderGroup {
        QString id;   // an item's id is this, ".", and the sub-folder's name
        QString path; // relative to the home folder
        Explanation explanation;
        std::function<QString(const QString&)> title;
        std::function<bool(const QString&)> accepts;
        bool countsBuildHelpers = false;
    };

    XcodeSource() : XcodeSource(SourceID::xcode, true) {}
    XcodeSource(SourceID id, bool requiresDeveloperMode) : SourceBase(id, requiresDeveloperMode) {}

    static const AgentApp& xcodeApp();
    // Also the build services, the compiler and command-line builds, with or without the application.
    static const AgentApp& xcodeBuildApp();
    static const std::vector<FolderGroup>& groups();
    static std::vector<RuleEntry> ruleEntries();
    static FolderGroup deviceSupportGroup(const QString& platform);
    // A project name, "-" and exactly 28 letters a to z.
    static bool isDerivedDataFolder(const QString& name);
    static QString projectName(const QString& name);

    static ScanResult scanGroup(const FolderGroup& group, const std::filesystem::path& home, AppActivity& activity,
                                const Measuring& measuring = {});

    ScanResult scan(const ScanContext& context) const override;
};

} // namespace sorvaline
