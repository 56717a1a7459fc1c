/*
 * Finds per-version cache and log folders under a few fixed roots and turns them into scan items.
 * scan drives the work: discover lists the roots and matches folder names to the catalogue,
 * newestVersions and groupByProduct arrange the matches by prefix, and ruleEntry describes each
 * folder. Each product's rows then go to makeRuleItems with one AppActivity, and the parts are
 * merged. Listing failures and a requested stop travel along as a partial result.
 */
#include "sources/JetBrainsScan.h"

#include "sources/EntryKind.h"
#include "sources/ListingFailure.h"
#include "sources/SourceHelpers.h"
#include "system/AppActivity.h"
#include "texts/CopyAgentSources.h"

#include <QRegularExpression>

#include <algorithm>

namespace sorvaline {

using namespace Qt::StringLiterals;
using Family = JetBrainsProduct::Family;

namespace JetBrainsScan {

namespace {

QString familyKey(Family family)
{
    return family == Family::androidStudio ? u"androidStudio"_s : u"jetbrains"_s;
}

// The same id serves discover, which asks the layout for the logs' places, and ruleEntry, which
// hands it to the removal action, so both must keep using this one spelling.
QString logsPatternID(Family family)
{
    return u"editors."_s + familyKey(family) + u".logs"_s;
}

} // namespace

const std::vector<Root>& roots()
{
    static const std::vector<Root> table{
        {u"Library/Caches/JetBrains"_s, Family::jetBrains,     false},
        {u"Library/Logs/JetBrains"_s,   Family::jetBrains,     true},
        {u"Library/Caches/Google"_s,    Family::androidStudio, false},
        {u"Library/Logs/Google"_s,      Family::androidStudio, true},
    };
    return table;
}

const QStringList& processSignatures()
{
    static const QStringList signatures = [] {
        QStringList out;
        for (const JetBrainsProduct& product : JetBrainsProduct::catalogue())
            if (!out.contains(product.fragment))
                out.push_back(product.fragment);
        std::sort(out.begin(), out.end());
        return out;
    }();
    return signatures;
}

std::vector<std::int64_t> versionComponents(const QString& version)
{
    std::vector<std::int64_t> out;
    // Empty parts vanish instead of counting 0, so "2024..1" gives 2024 and 1. A number too large
    // for 64 bits fails to convert and counts 0.
    for (const QString& part : version.split(u'.', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qlonglong value = part.toLongLong(&ok, 10);
        out.push_back(ok ? value : 0);
    }
    return out;
}

bool isNewer(const QString& a, const QString& b)
{
    const auto left = versionComponents(a);
    const auto right = versionComponents(b);
    // Numeric comparison puts 2023.10 above 2023.9, which text order would not. 2024.1 and
    // 2024.1.0 come out equal, so neither is newer.
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        const std::int64_t x = i < left.size() ? left[i] : 0;
        const std::int64_t y = i < right.size() ? right[i] : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

std::optional<JetBrainsFolder> splitFolderName(const QString& name)
{
    qsizetype letters = 0;
    while (letters < name.size()
           && ((name[letters] >= u'A' && name[letters] <= u'Z') || (name[letters] >= u'a' && name[letters] <= u'z')))
        ++letters;
    // The whole remainder must be a version: "IntelliJIdea2024.1" splits after 12 letters, while
    // "Rider" and "Rider2024.1-old" give none.
    static const QRegularExpression versionShape(QRegularExpression::anchoredPattern(u"[0-9]+(?:\\.[0-9]+)*"_s));
    const QString version = name.mid(letters);
    if (letters == 0 || !versionShape.match(version).hasMatch())
        return std::nullopt;
    return JetBrainsFolder{name, name.left(letters), version};
}

Discovery discover(const ScanContext& context)
{
    Discovery out;
    for (const Root& root : roots()) {
        // Checked between roots only, so a stop keeps what was already found; scan then marks the
        // result partial.
        if (context.stopToken.stop_requested())
            break;
        // A platform that lists the logs' pattern with no place keeps those logs inside the caches.
        if (root.isLog && context.layout.places(logsPatternID(root.family), root.path + u"/*"_s, context.home).empty())
            continue;
        const ToolPlace place = context.layout.cataloguedPlace(root.path, context.home);
        if (!isTrustedAnchor(place.anchor, context.home))
            continue;
        const VisibleEntries listing = visibleEntries(place.folder());
        // One unreadable root sets the flag for good, but the remaining roots are still read.
        out.failed = out.failed || listing.unreadable;
        for (const VisibleEntry& entry : listing.entries) {
            if (entry.kind != EntryKind::directory)
                continue;
            const std::optional<JetBrainsFolder> folder = splitFolderName(QString::fromStdString(entry.name));
            if (!folder)
                continue;
            const auto& catalogue = JetBrainsProduct::catalogue();
            const auto product = std::find_if(catalogue.begin(), catalogue.end(), [&](const JetBrainsProduct& row) {
                // The family must match as well, so an "AndroidStudio2024.1" folder under a
                // JetBrains root is ignored, as are unrelated folders under the Google roots.
                return row.prefix == folder->product && row.family == root.family;
            });
            if (product != catalogue.end())
                out.found.push_back(Found{*folder, *product, root});
        }
    }
    return out;
}

std::map<QString, QString> newestVersions(const std::vector<Found>& found)
{
    // Caches and logs are compared together, so a 2024.1 log folder makes a 2023.3 cache folder of
    // the same product an older one.
    std::map<QString, QString> newest;
    for (const Found& value : found) {
        const auto [it, inserted] = newest.try_emplace(value.folder.product, value.folder.version);
        if (!inserted && isNewer(value.folder.version, it->second))
            it->second = value.folder.version;
    }
    return newest;
}

std::map<QString, std::vector<Found>> groupByProduct(const std::vector<Found>& found)
{
    std::map<QString, std::vector<Found>> groups;
    for (const Found& value : found)
        groups[value.folder.product].push_back(value);
    return groups;
}

RuleEntry ruleEntry(const Found& found, const std::optional<QString>& newestVersion, const PlatformLayout& layout,
                    const std::filesystem::path& home)
{
    const QString kindKey = found.root.isLog ? u"logs"_s : u"caches"_s;
    const QString& display = found.product.display;

    QString what;
    QString ifRemoved;
    QString title;
    if (found.root.isLog) {
        what = Copy::logFilesWritesRuns(display);
        ifRemoved = Copy::editorStartsNewLog();
        title = Copy::jetBrainsLogsSuffix(display, found.folder.version);
    } else {
        what = Copy::temporaryFilesKeepsLoad(display);
        ifRemoved = Copy::rebuildsIndexesNextTime(display);
        title = Copy::jetBrainsCachesSuffix(display, found.folder.version);
    }
    // The comparison is strict, so folders of the newest version itself get no note.
    if (newestVersion && isNewer(*newestVersion, found.folder.version))
        ifRemoved += u' ' + Copy::olderVersionVersionKeeps(*newestVersion);

    Rule rule;
    // The folder name keeps ids of different versions apart, as in
    // "editors.jetbrains.caches.IntelliJIdea2024.1".
    rule.id = u"editors."_s + familyKey(found.product.family) + u'.' + kindKey + u'.' + found.folder.name;
    rule.placeAt(layout.cataloguedPlace(found.root.path, home), home, found.folder.name);
    rule.safety = SafetyLevel::green;
    // Logs are removed under their pattern id, whereas caches go to quarantine.
    rule.action = found.root.isLog ? ActionKind::removeRegenerable(logsPatternID(found.product.family))
                                   : ActionKind::quarantine();
    rule.irreversible = false;
    rule.explanation = Explanation{what, ifRemoved, std::nullopt};
    rule.lockWhenRunning = {found.product.fragment};
    return RuleEntry{title, rule, false, false};
}

ScanResult scan(const ScanContext& context)
{
    const Discovery discovery = discover(context);
    // Needs the complete list from all roots before any row is built, because each row is worded
    // against its product's newest version.
    const std::map<QString, QString> newest = newestVersions(discovery.found);
    std::vector<ScanResult> parts;
    for (const auto& [prefix, group] : groupByProduct(discovery.found)) {
        if (group.empty())
            continue;
        // A group shares one prefix and so one catalogue row, which lets its first entry stand for
        // all.
        const JetBrainsProduct& product = group.front().product;
        AppActivity activity(AgentApp{product.display, {product.fragment}, {}}, context.processes);
        std::vector<RuleEntry> rows;
        const auto it = newest.find(prefix);
        const std::optional<QString> newestVersion =
            it == newest.end() ? std::nullopt : std::optional<QString>(it->second);
        for (const Found& value : group)
            rows.push_back(ruleEntry(value, newestVersion, context.layout, context.home));
        parts.push_back(makeRuleItems(rows, SourceID::editors, activity, context));
    }
    // This part carries only the status of the discovery, so a failure or stop is reported even
    // when no product was found. A stop alone adds no error.
    ScanResult listing;
    listing.partial = discovery.failed || context.stopToken.stop_requested();
    if (discovery.failed)
        listing.errors.push_back(someFoldersCouldNotBeRead);
    parts.push_back(std::move(listing));
    return ScanResult::merged(std::move(parts));
}

} // namespace JetBrainsScan

} // namespace sorvaline
