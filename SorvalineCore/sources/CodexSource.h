#pragma once
// Scan source: what Codex keeps in ~/.codex: session transcripts and its databases for archiving,
// generated images for quarantine, and its cache for direct removal.
#include "model/Explanation.h"
#include "rules/RuleEntry.h"
#include "scan/SourceBase.h"
#include "sources/MeasurePath.h"
#include "system/AgentApp.h"
#include "system/AppActivity.h"

#include <QDateTime>
#include <QString>

#include <filesystem>
#include <string>
#include <vector>

namespace sorvaline {

class CodexSource final : public SourceBase {
public:
    CodexSource() : CodexSource(SourceID::codex, true) {}
    CodexSource(SourceID id, bool requiresDeveloperMode) : SourceBase(id, requiresDeveloperMode) {}

    static const AgentApp& agentApp();
    static std::vector<RuleEntry> catalogue();

    // One archive item per "thread_history_*.sqlite" or "logs_*.sqlite" database directly in `codexFolder`.
    static ScanResult databaseItems(const std::filesystem::path& codexFolder, AppActivity& activity,
                                    const QDateTime& now, const Measuring& measuring = {});
    // The database and those of its "-wal" and "-shm" companions that exist, in that order.
    static std::vector<std::filesystem::path> databaseFiles(const std::string& databaseName,
                                                            const std::filesystem::path& codexFolder);
    static Explanation databaseExplanation(bool isLogDatabase);

    ScanResult scan(const ScanContext& context) const override;
};

} // namespace sorvaline
