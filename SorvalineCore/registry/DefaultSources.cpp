/*
 * Assembles the scan sources, giving each its id, a flag that is false for the first group and
 * true for the developer group, and whatever else it depends on. Nothing is cached: each call
 * builds a new set of sources, handed out as shared pointers to const.
 */
#include "registry/DefaultSources.h"

#include "sources/AndroidSource.h"
#include "sources/AppCachesSource.h"
#include "sources/BrowserCachesSource.h"
#include "sources/BuildArtifactsSource.h"
#include "sources/ClaudeCodeSource.h"
#include "sources/ClaudeDesktopSource.h"
#include "sources/CodexSource.h"
#include "sources/CursorSource.h"
#include "sources/DockerSource.h"
#include "sources/EditorCacheSource.h"
#include "sources/LocalModelsSource.h"
#include "sources/LogsSource.h"
#include "sources/PackageCacheSource.h"
#include "sources/SimulatorSource.h"
#include "sources/SystemDataSource.h"
#include "sources/TempFilesSource.h"
#include "sources/WorktreeSource.h"
#include "sources/XcodeSource.h"
#include "system/TreeReader.h"

#include <QTimeZone>

namespace sorvaline {

std::vector<std::shared_ptr<const ScanSource>> DefaultSources::make(const ToolLocator::ExecutableTest& isExecutable)
{
    // One reading serves both sources that take a zone, so System Data and Claude Code cannot end
    // up with different ones if the setting changes during this call.
    const QTimeZone timeZone = QTimeZone::systemTimeZone();
    // The order written here is the order of the returned vector. A new source therefore belongs
    // inside its own group, with the flag that group uses; placed elsewhere it would break the
    // split the header promises.
    return {
        std::make_shared<ClaudeDesktopSource>(SourceID::claudeDesktop, false),
        std::make_shared<CursorSource>(SourceID::cursor, false),
        std::make_shared<LocalModelsSource>(SourceID::localModels, false),
        std::make_shared<SystemDataSource>(SourceID::systemData, false, timeZone),
        std::make_shared<AppCachesSource>(SourceID::appCaches, false),
        std::make_shared<BrowserCachesSource>(SourceID::browserCaches, false),
        std::make_shared<LogsSource>(SourceID::logs, false),
        std::make_shared<TempFilesSource>(SourceID::tempFiles, false, TreeReader::live()),
        std::make_shared<ClaudeCodeSource>(SourceID::claudeCode, true, timeZone),
        std::make_shared<CodexSource>(SourceID::codex, true),
        std::make_shared<WorktreeSource>(SourceID::worktrees, true, ToolLocator{ToolLocator::ghCandidates(), isExecutable}),
        std::make_shared<XcodeSource>(SourceID::xcode, true),
        std::make_shared<SimulatorSource>(SourceID::simulators, true),
        std::make_shared<PackageCacheSource>(SourceID::packageCaches, true),
        std::make_shared<BuildArtifactsSource>(SourceID::buildArtifacts, true),
        std::make_shared<EditorCacheSource>(SourceID::editors, true),
        std::make_shared<AndroidSource>(SourceID::android, true),
        std::make_shared<DockerSource>(SourceID::docker, true, isExecutable),
    };
}

} // namespace sorvaline
