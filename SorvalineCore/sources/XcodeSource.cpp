/*
 * Offers build data, archives, device support and caches below the home folder's Xcode directory.
 * Fixed cache folders are described as rules and turned into items by makeRuleItems, while each
 * FolderGroup is listed and its accepted sub-folders are measured and offered for quarantine one
 * by one. The group table holds what differs between groups, including whether build helpers count
 * as activity, so scanGroup stays the same for all of them. Two AppActivity objects, one for the
 * application and one that also covers build processes, live for one scan and are passed down from
 * there.
 */
#include "sources/XcodeSource.h"

#include "model/FileURL.h"
#include "scan/ScanItemBuilder.h"
#include "sources/EntryKind.h"
#include "sources/ListingFailure.h"
#include "sources/MeasurePath.h"
#include "sources/PathState.h"
#include "sources/SourceHelpers.h"
#include "texts/Copy.h"
#include "texts/CopyActions.h"
#include "texts/CopyAgentSources.h"
#include "texts/CopyDeveloperSources.h"

#include <QRegularExpression>

namespace sorvaline {

using namespace Qt::StringLiterals;

namespace {

const QString xcodeFolder = u"Library/Developer/Xcode"_s;

// The id serves twice, as the rule's own id and as the argument of its removal action, so changing
// it changes both. The lock list names the application's processes only, not the build helpers.
RuleEntry cacheEntry(const QString& title, const QString& id, const QString& path, const QString& what)
{
    const AgentApp& app = XcodeSource::xcodeApp();
    Rule rule;
    rule.id = id;
    rule.relativePath = path;
    rule.safety = SafetyLevel::green;
    rule.action = ActionKind::removeRegenerable(id);
    rule.irreversible = false;
    rule.explanation = Explanation{what, Copy::appRebuildsCacheNext(), std::nullopt};
    rule.lockWhenRunning = app.processFragments + app.bundleIDs;
    return RuleEntry{title, rule, false, false};
}

} // namespace

const AgentApp& XcodeSource::xcodeApp()
{
    static const AgentApp app{u"Xcode"_s, {u"/Contents/MacOS/Xcode"_s}, {}};
    return app;
}

const AgentApp& XcodeSource::xcodeBuildApp()
{
    // Starts from a copy of xcodeApp, so a fragment added there counts here as well. The lambda
    // runs once, on the first call.
    static const AgentApp app = [] {
        AgentApp build = xcodeApp();
        build.processFragments << u"/XCBBuildService"_s << u"/SWBBuildService"_s << u"/swift-frontend"_s
                               << u"/xcodebuild"_s;
        return build;
    }();
    return app;
}

bool XcodeSource::isDerivedDataFolder(const QString& name)
{
    // The pattern must match the whole name. "My-App-" followed by 28 small letters passes,
    // because the first part may contain dashes itself; 27 letters, a digit or a capital among
    // them, or nothing before the dash fails.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u".+-[a-z]{28}"_s));
    return pattern.match(name).hasMatch();
}

QString XcodeSource::projectName(const QString& name)
{
    // Cuts at the last dash, so "My-App-" with its letters gives "My-App". A name without a dash
    // is returned whole.
    const qsizetype dash = name.lastIndexOf(u'-');
    return dash < 0 ? name : name.left(dash);
}

// For "iOS" the id is "xcode.deviceSupport.iOS" and the folder is "iOS DeviceSupport". The title
// function captures the platform by value because the group outlives this call.
XcodeSource::FolderGroup XcodeSource::deviceSupportGroup(const QString& platform)
{
    return FolderGroup{
        u"xcode.deviceSupport."_s + platform,
        xcodeFolder + u'/' + platform + u" DeviceSupport"_s,
        Explanation{Copy::debugFilesXcodeCopied(), Copy::xcodeCopiesNextTime(), Copy::restoreWithin7Days()},
        [platform](const QString& name) { return Copy::deviceSupportTitle(platform, name); },
        [](const QString&) { return true; },
        false,
    };
}

const std::vector<XcodeSource::FolderGroup>& XcodeSource::groups()
{
    // Only the build data group filters names and counts build helpers: xcodebuild can write there
    // while the application is closed. The other groups take any sub-folder name.
    static const std::vector<FolderGroup> table = {
        FolderGroup{
            u"xcode.derivedData"_s,
            xcodeFolder + u"/DerivedData"_s,
            Explanation{Copy::buildProductsIndexesLogs(), Copy::xcodeBuildsIndexesProject(), Copy::restoreWithin7Days()},
            [](const QString& name) { return Copy::xcodeBuildDataTitle(projectName(name)); },
            &XcodeSource::isDerivedDataFolder,
            true,
        },
        FolderGroup{
            u"xcode.archives"_s,
            xcodeFolder + u"/Archives"_s,
            Explanation{Copy::appArchivesXcodeCreated(), Copy::xcodeOrganizerNoLonger(), Copy::restoreWithin7Days()},
            [](const QString& name) { return Copy::xcodeArchivesTitle(name); },
            [](const QString&) { return true; },
            false,
        },
        deviceSupportGroup(u"iOS"_s),
        deviceSupportGroup(u"watchOS"_s),
    };
    return table;
}

// Two of these caches lie inside DerivedData, next to the project folders. Their names do not fit
// isDerivedDataFolder, so the build data group does not offer them a second time.
std::vector<RuleEntry> XcodeSource::ruleEntries()
{
    return {
        cacheEntry(Copy::xcodeModuleCache(), u"xcode.moduleCache"_s, xcodeFolder + u"/DerivedData/ModuleCache.noindex"_s,
                   Copy::compiledModulesXcodeShares()),
        cacheEntry(Copy::xcodeSDKCache(), u"xcode.sdkStatCaches"_s,
                   xcodeFolder + u"/DerivedData/SDKStatCaches.noindex"_s, Copy::fileInformationXcodeKeeps()),
        cacheEntry(Copy::xcodePreviews(), u"xcode.previews"_s, xcodeFolder + u"/UserData/Previews"_s,
                   Copy::buildsDataXcodeKeeps()),
    };
}

ScanResult XcodeSource::scanGroup(const FolderGroup& group, const std::filesystem::path& home, AppActivity& activity,
                                  const Measuring& measuring)
{
    const std::filesystem::path folder = home / group.path.toStdString();
    const VisibleEntries listing = visibleEntries(folder);
    ScanResult result;
    // An unreadable folder gives a note and no items; the other groups are still scanned.
    if (listing.unreadable) {
        result.partial = true;
        result.errors.push_back(someFoldersCouldNotBeRead);
        return result;
    }
    for (const VisibleEntry& entry : listing.entries) {
        const QString name = QString::fromStdString(entry.name);
        // Loose files and names the group does not accept are skipped without a note and do not
        // make the result partial.
        if (entry.kind != EntryKind::directory || !group.accepts(name))
            continue;
        const std::filesystem::path child = folder / entry.name;
        const DirectoryStats stats = measurePath(child, measuring);
        // Open files are looked up for this sub-folder alone, so one project in use does not lock
        // its neighbours. This reason goes before the one for unreadable files.
        std::optional<QString> lock = activity.openFilesLockReason({child}, Copy::xcodeFilesOpenFolder());
        if (!lock && stats.partial)
            lock = Copy::filesCouldNotRead();

        result.items.push_back(ScanItemBuilder(SourceID::xcode, group.id + u'.' + pathIDText(entry.name), group.title(name))
                                   .urls({child})
                                   .measured(stats)
                                   .safety(SafetyLevel::yellow)
                                   .action(ActionKind::quarantine())
                                   .explanation(group.explanation)
                                   .lockedBecause(std::move(lock))
                                   .build());
        // A sub-folder that could not be fully measured makes the result partial even if open
        // files are the reason shown for its lock.
        result.partial = result.partial || stats.partial;
    }
    return result;
}

ScanResult XcodeSource::scan(const ScanContext& context) const
{
    // Where Xcode does not exist, its folder has no place, and nothing is offered.
    if (context.layout.places(u"xcode"_s, xcodeFolder, context.home).empty()
        || pathState(context.home / xcodeFolder.toStdString()) == PathState::missing)
        return ScanResult::empty();
    AppActivity xcode(xcodeApp(), context.processes);
    AppActivity build(xcodeBuildApp(), context.processes);

    std::vector<ScanResult> parts;
    parts.push_back(makeRuleItems(ruleEntries(), SourceID::xcode, xcode, context));
    // With the current table this adds four parts to the one from the rules. Only groups that
    // count build helpers get the wider watcher, so a command-line build can lock project build
    // data but not archives.
    for (const FolderGroup& group : groups())
        parts.push_back(scanGroup(group, context.home, group.countsBuildHelpers ? build : xcode, context));
    return ScanResult::merged(std::move(parts));
}

} // namespace sorvaline
