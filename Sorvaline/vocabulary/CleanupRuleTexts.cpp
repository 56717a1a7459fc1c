/*
 * Words cleanup rules for display, encodes them for storage and works out which sources a rule may
 * name. offerableSources() walks the sidebar's content sections and drops a source that is on the
 * fixed list or that the layout rules out; the shorter overload supplies the current layout.
 */
#include "vocabulary/CleanupRuleTexts.h"

#include "vocabulary/AppText.h"
#include "vocabulary/DisplayTexts.h"
#include "vocabulary/SidebarSection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <algorithm>

namespace sorvaline::CleanupRuleTexts {

namespace {

constexpr SourceID neverOffered[] = {
    SourceID::docker, SourceID::systemData, SourceID::appCaches,
    SourceID::browserCaches, SourceID::logs, SourceID::tempFiles,
};

} // namespace

QString sourceNames(const CleanupRule& rule)
{
    // The titles are sorted, not the source ids, so the order in which a rule holds its sources
    // does not affect the text.
    QStringList names;
    for (const SourceID source : rule.sources())
        names.append(title(source));
    // Plain code-unit order, as the list shows it in every language.
    std::sort(names.begin(), names.end());
    return names.join(QStringLiteral(", "));
}

QString summary(const CleanupRule& rule)
{
    // Below one byte there is no size limit to state: 30 days and 0 bytes read "Unused for 30 days
    // or more, any size".
    if (rule.minimumBytes() < 1)
        return AppText::text(QStringLiteral("Unused for %lld days or more, any size"), {qint64(rule.minimumIdleDays())});
    // The cast gives the 64-bit integer that %lld stands for; the size arrives as formatted text
    // for %@.
    return AppText::text(QStringLiteral("Unused for %lld days or more, at least %@"),
                         {qint64(rule.minimumIdleDays()), formatByteCount(rule.minimumBytes())});
}

std::vector<SourceID> offerableSources(bool developerMode, const PlatformLayout& layout)
{
    // Xcode and its simulators exist only where the simulator tools can.
    const auto hasNothingHere = [&](SourceID source) {
        // Both conditions must hold, so with simulator tools present nothing is dropped here.
        return !layout.hasSimulatorTools && (source == SourceID::xcode || source == SourceID::simulators);
    };
    std::vector<SourceID> result;
    for (const SidebarSection section : SidebarSections::contentSections) {
        for (const SourceID source : sources(section, developerMode)) {
            if (std::ranges::find(neverOffered, source) == std::end(neverOffered) && !hasNothingHere(source))
                result.push_back(source);
        }
    }
    return result;
}

std::vector<SourceID> offerableSources(bool developerMode)
{
    // The layout's capabilities do not depend on the home folder.
    return offerableSources(developerMode, PlatformLayout::current({}));
}

QString jsonString(const std::vector<CleanupRule>& rules)
{
    // Keeps the rules in the order given; an empty list gives "[]".
    QJsonArray array;
    for (const CleanupRule& rule : rules)
        array.append(rule.toJson());
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace sorvaline::CleanupRuleTexts
