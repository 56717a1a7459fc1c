#pragma once
// Scan source: the caches and logs of code editors: both VS Code builds, removed directly as
// regenerable output, and the JetBrains IDEs' and Android Studio's version folders.
#include "rules/RuleEntry.h"
#include "scan/SourceBase.h"
#include "system/AgentApp.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace sorvaline {

class EditorCacheSource final : public SourceBase {
public:
    // One VS Code build.
    struct VSCodeVariant {
        QString key;           // in item ids
        QString name;          // in titles, texts and lock texts, not localized
        QString supportFolder; // under "Library/Application Support/"
        AgentApp app;
    };

    // One folder offered for every variant.
    struct FolderRow {
        QString key;
        QString folder;
        std::function<QString(const QString& editor)> title;
        bool isLog = false;
    };

    EditorCacheSource() : EditorCacheSource(SourceID::editors, true) {}
    EditorCacheSource(SourceID id, bool requiresDeveloperMode) : SourceBase(id, requiresDeveloperMode) {}

    static const std::vector<VSCodeVariant>& variants();
    static const std::vector<FolderRow>& folderRows();
    // Every editor's process path fragments: the VS Code builds in variant order, then the JetBrains ones.
    static const QStringList& processSignatures();
    static RuleEntry ruleEntry(const FolderRow& row, const VSCodeVariant& variant, const PlatformLayout& layout,
                               const std::filesystem::path& home);

    ScanResult scan(const ScanContext& context) const override;
};

} // namespace sorvaline
