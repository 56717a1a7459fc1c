/*
 * Sorts a report's items into overview cards and works out what each card counts, may clean and
 * says about locked items. A report is first grouped by card, then each group is summed up on its
 * own. Whether an item lies in the user's own files is decided by comparing normalised path
 * components with the given roots, without touching the disk.
 */
#include "viewmodels/CardSummary.h"

#include "vocabulary/ItemSelection.h"

#include <algorithm>
#include <map>

namespace sorvaline {

namespace {

bool isRecommendedBucket(const ScanItem& item)
{
    const auto bucket = item.bucket();
    return bucket == Bucket::safe || bucket == Bucket::comesBack;
}

// Compares whole components, so /a/bc is not under /a/b, which a plain string prefix would claim.
// A path counts as under itself, and an empty root matches every path.
bool hasPrefix(const QStringList& components, const QStringList& root)
{
    if (components.size() < root.size())
        return false;
    for (qsizetype i = 0; i < root.size(); ++i)
        if (components[i] != root[i])
            return false;
    return true;
}

std::vector<QStringList> normalisedRoots(const std::vector<std::filesystem::path>& roots)
{
    std::vector<QStringList> normalised;
    for (const auto& root : roots)
        normalised.push_back(comparablePathComponents(root));
    return normalised;
}

// One matching url is enough, even if the item's other urls lie elsewhere.
bool anyUrlUnder(const ScanItem& item, const std::vector<QStringList>& roots)
{
    for (const auto& url : item.urls) {
        const QStringList components = comparablePathComponents(url);
        for (const QStringList& root : roots)
            if (hasPrefix(components, root))
                return true;
    }
    return false;
}

} // namespace

// An ungrouped item of 5 and two items of 3 and 7 in one alternative group give 5 + 7 = 12, not
// 15.
std::int64_t countedBytes(const std::vector<ScanItem>& items)
{
    std::int64_t total = 0;
    std::map<QString, std::int64_t> largestOfGroup;
    for (const ScanItem& item : items) {
        if (!item.alternativeGroup) {
            total += item.size;
            continue;
        }
        // The first member sets the group's size; later ones can only raise it.
        auto [it, inserted] = largestOfGroup.try_emplace(*item.alternativeGroup, item.size);
        if (!inserted)
            it->second = std::max(it->second, item.size);
    }
    for (const auto& [group, size] : largestOfGroup)
        total += size;
    return total;
}

QStringList comparablePathComponents(const std::filesystem::path& url)
{
    // Standardized: "." and ".." resolved lexically, as a file URL's standardization does.
    const std::filesystem::path standard = url.lexically_normal();
    QStringList components;
    for (const auto& element : standard) {
        const std::string text = element.string();
        if (text.empty())
            continue; // the trailing separator of a folder path
        components.append(QString::fromStdString(text));
    }
    // Component 0 is the root "/", so the three tested are "/", "private" and the folder. On macOS
    // /var, /tmp and /etc are links into /private, and lexical normalising does not follow links,
    // so both spellings are folded here.
    if (components.size() >= 3 && components[1] == u"private"
        && (components[2] == u"var" || components[2] == u"tmp" || components[2] == u"etc"))
        components.removeAt(1);
    // Unicode composition and letter case must not matter: an é stored as one character or as e
    // plus an accent compares equal.
    for (QString& component : components)
        component = component.normalized(QString::NormalizationForm_C).toLower();
    return components;
}

bool isUnderYourFiles(const ScanItem& item, const std::vector<std::filesystem::path>& roots)
{
    if (roots.empty())
        return false;
    return anyUrlUnder(item, normalisedRoots(roots));
}

std::vector<ScanItem> cleanableItems(const std::vector<ScanItem>& items, const CardKey& key)
{
    std::vector<ScanItem> result;
    for (const ScanItem& item : items) {
        if (!isActionable(item))
            continue;
        if (const CardGroup* group = key.groupValue()) {
            // The snapshots card takes local snapshots whatever their bucket, other group cards
            // only the safe and comesBack buckets. A developer tool's key has no group and skips
            // this test, so all its actionable items stay.
            if (*group == CardGroup::snapshots ? !item.isLocalSnapshot() : !isRecommendedBucket(item))
                continue;
        }
        result.push_back(item);
    }
    return result;
}

CardSummary CardSummary::build(CardGroup group, const std::vector<ScanItem>& items,
                               const std::vector<std::filesystem::path>& roots)
{
    // Normalised once here rather than once per item.
    const std::vector<QStringList> normalised = normalisedRoots(roots);
    CardSummary summary;
    summary.group = group;
    for (const ScanItem& item : items) {
        const bool inYourFiles = anyUrlUnder(item, normalised);
        summary.partlyInYourFiles = summary.partlyInYourFiles || inYourFiles;
        // Only macNeeds leaves out items in the user's files; they still set partlyInYourFiles,
        // and can still be cleanable.
        if (group != CardGroup::macNeeds || !inYourFiles)
            summary.counted.push_back(item);
        if (item.safety != SafetyLevel::locked && isRecommendedBucket(item))
            summary.cleanable.push_back(item);
    }
    summary.totalBytes = countedBytes(summary.counted);
    summary.cleanableBytes = countedBytes(summary.cleanable);
    const ScanItem* largestLocked = nullptr;
    // The note comes from the largest locked item that has a reason; on equal sizes the first one
    // stays. The pointer refers into counted, which must not change until the note is copied.
    for (const ScanItem& item : summary.counted)
        if (item.safety == SafetyLevel::locked && item.lockReason && (!largestLocked || item.size > largestLocked->size))
            largestLocked = &item;
    if (largestLocked)
        summary.lockNote = largestLocked->lockReason;
    return summary;
}

std::vector<CardSummary> CardSummary::forReport(const ScanReport& report, const std::vector<std::filesystem::path>& roots)
{
    std::map<CardGroup, std::vector<ScanItem>> byGroup;
    for (const ScanItem& item : report.items())
        byGroup[cardGroupForItem(item)].push_back(item);
    std::vector<CardSummary> summaries;
    // Walking allCardGroups fixes the card order; a group without items gets no summary.
    for (CardGroup group : allCardGroups)
        if (auto it = byGroup.find(group); it != byGroup.end())
            summaries.push_back(build(group, it->second, roots));
    return summaries;
}

} // namespace sorvaline
