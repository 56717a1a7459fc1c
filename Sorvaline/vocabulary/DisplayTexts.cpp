#include "vocabulary/DisplayTexts.h"

#include "model/ByteCount.h"
#include "vocabulary/AppText.h"
#include "texts/Copy.h"
#include "vocabulary/ItemSelection.h"

#include <algorithm>
#include <map>
#include <utility>

namespace sorvaline {

namespace {

struct SourceTexts {
    SourceID source;
    const char* title;
    const char* symbol;
};

constexpr SourceTexts sourceTexts[] = {
    {SourceID::claudeCode, "Claude Code", "terminal"},
    {SourceID::codex, "Codex", "chevron.left.forwardslash.chevron.right"},
    {SourceID::claudeDesktop, "Claude Desktop", "bubble.left"},
    {SourceID::cursor, "Cursor", "cursorarrow"},
    {SourceID::localModels, "Local Models", "cpu"},
    {SourceID::worktrees, "Worktrees", "arrow.triangle.branch"},
    {SourceID::xcode, "Xcode", "hammer"},
    {SourceID::simulators, "Simulators", "iphone"},
    {SourceID::packageCaches, "Package Caches", "shippingbox"},
    {SourceID::buildArtifacts, "Build Artifacts", "square.stack.3d.up"},
    {SourceID::editors, "Editors", "curlybraces"},
    {SourceID::android, "Android", "apps.iphone"},
    {SourceID::docker, "Docker", "cube.box"},
    {SourceID::systemData, "System Data", "internaldrive"},
    {SourceID::appCaches, "App caches", "square.stack.3d.down.right"},
    {SourceID::browserCaches, "Browser caches", "globe"},
    {SourceID::logs, "Logs", "doc.text"},
    {SourceID::tempFiles, "Temporary files", "clock.arrow.circlepath"},
};

const SourceTexts* textsOf(SourceID source)
{
    for (const auto& entry : sourceTexts) {
        if (entry.source == source)
            return &entry;
    }
    return nullptr;
}

} // namespace

QString formatByteCount(std::int64_t bytes) { return Copy::formatBytes(bytes); }

bool isOfUnknownSize(const ScanItem& item)
{
    // Docker reports the size of everything it removes, and an image whose layers others share frees 0 bytes.
    return item.size == 0 && item.irreversible && item.action.is<ActionKind::Command>() && item.source != SourceID::docker;
}

QString itemsSizeText(const std::vector<ScanItem>& items)
{
    const auto unknown = std::ranges::count_if(items, isOfUnknownSize);
    if (!items.empty() && unknown == std::ssize(items))
        return AppText::text(QStringLiteral("size unknown"));
    const QString total = formatByteCount(actionableBytes(items));
    if (unknown > 0)
        return AppText::text(QStringLiteral("at least %@"), {total});
    return total;
}

QString applySummaryText(const std::vector<ScanItem>& items)
{
    return AppText::text(QStringLiteral("Apply to %lld items, %@"),
                         {qint64(items.size()), itemsSizeText(items)});
}

const QString& sizeUnknownText()
{
    static const QString text = AppText::text(QStringLiteral("Size unknown"));
    return text;
}

const QString& nothingSelectedText()
{
    static const QString text = AppText::text(QStringLiteral("Nothing selected"));
    return text;
}

QString title(SourceID source) { return AppText::text(titleKey(source)); }

QString titleKey(SourceID source)
{
    const SourceTexts* texts = textsOf(source);
    return texts ? QString::fromLatin1(texts->title) : rawValue(source);
}

QString symbolName(SourceID source)
{
    const SourceTexts* texts = textsOf(source);
    return texts ? QString::fromLatin1(texts->symbol) : QStringLiteral("folder");
}

} // namespace sorvaline
