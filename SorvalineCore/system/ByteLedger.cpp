/*
 * Splits the sizes of overlapping regions so that bytes in nested ones are counted once. Regions
 * get keys, excluded ones are dropped, duplicates are merged, each region's bytes are charged to
 * its nearest listed ancestor, and `fold` subtracts those sums and files the remainder by bucket
 * or as quarantine. The maps view key texts inside the entries and the entries point at the
 * caller's regions, so both must stay in place until the totals are built.
 */
#include "system/ByteLedger.h"

#include "model/ByteCount.h"
#include "system/LedgerKey.h"

#include <QString>

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace sorvaline {

namespace {

// A region by reference: the regions outlive the totals, and copying each one's path costs.
struct Entry {
    LedgerKey key;
    const LedgerRegion* region = nullptr;
    std::int64_t bytes = 0; // the region's, never negative
    bool partial = false;
};

// Keys by their text, viewing the texts of the entries, which outlive these maps: a key is one text.
using NestedBytes = std::unordered_map<std::string_view, std::int64_t>;

std::vector<Entry> deduplicated(std::vector<Entry> entries)
{
    std::vector<Entry> kept;
    // Never grown past this, so the texts viewed below stay where they are.
    kept.reserve(entries.size());
    std::unordered_map<std::string_view, std::size_t> indexByKey;
    for (auto& entry : entries) {
        const auto found = indexByKey.find(entry.key.text());
        if (found == indexByKey.end()) {
            kept.push_back(std::move(entry));
            // The view must come from the entry in `kept`, as `entry` has just been moved from.
            indexByKey.emplace(kept.back().key.text(), kept.size() - 1);
            continue;
        }
        Entry& existing = kept[found->second];
        const bool partial = existing.partial || entry.partial;
        // On equal priority the earlier region stays. Bytes are replaced, not added, since both
        // entries describe the same place; `partial` survives from either one.
        if (entry.region->priority > existing.region->priority) {
            existing.region = entry.region;
            existing.bytes = entry.bytes;
        }
        existing.partial = partial;
    }
    return kept;
}

// Only the nearest listed ancestor is charged, because its own size already counts towards the
// next one up. With a = 100, a/b = 60 and a/b/c = 25, a is charged 60 and a/b 25, leaving 40, 35
// and 25, which add up to 100.
NestedBytes nestedBytes(const std::vector<Entry>& entries)
{
    std::unordered_set<std::string_view> keys;
    for (const auto& entry : entries)
        keys.insert(entry.key.text());

    // A key's proper prefixes are the starts of its text that end with a component's NUL.
    NestedBytes nested;
    for (const auto& entry : entries) {
        const std::string_view text = entry.key.text();
        for (std::size_t left = entry.key.size(), end = text.size(); left > 1; --left) {
            // Searching from `end - 2` skips the NUL that closes the current prefix. For
            // "a\0b\0c\0" `end` goes from 6 to 4 and then to 2, giving "a\0b\0" and "a\0".
            end = text.rfind('\0', end - 2) + 1;
            const std::string_view prefix = text.substr(0, end);
            if (keys.contains(prefix)) {
                auto& sum = nested[prefix];
                sum = saturatingAdd(sum, entry.bytes);
                break;
            }
        }
    }
    return nested;
}

// Standard string order of the composed text; paths that are not UTF-8 compare by their bytes.
std::string sortKey(const std::filesystem::path& path)
{
    const QString text = QString::fromStdString(path.native());
    // Bytes that are not valid UTF-8 are replaced during decoding, so a changed round trip reveals
    // them.
    if (text.toStdString() != path.native())
        return path.native();
    return text.normalized(QString::NormalizationForm_C).toStdString();
}

LedgerTotals fold(const std::vector<Entry>& entries, const NestedBytes& nested)
{
    LedgerTotals totals;
    for (const auto& entry : entries) {
        std::int64_t own = entry.bytes;
        if (const auto found = nested.find(entry.key.text()); found != nested.end())
            own = saturatingSub(own, found->second);
        // Nested regions can add up to more than their parent: a parent of 50 with 60 inside has
        // no bytes of its own and adds 10 to the overcount.
        if (own < 0) {
            totals.overcount = saturatingAdd(totals.overcount, saturatingSub(0, own));
            own = 0;
        }
        if (entry.region->bucket) {
            auto& sum = totals.byBucket[*entry.region->bucket];
            sum = saturatingAdd(sum, own);
        } else {
            totals.quarantine = saturatingAdd(totals.quarantine, own);
        }
        if (entry.partial)
            totals.partialRegions.push_back(entry.region->path);
    }
    std::stable_sort(totals.partialRegions.begin(), totals.partialRegions.end(),
                     [](const auto& a, const auto& b) { return sortKey(a) < sortKey(b); });
    return totals;
}

} // namespace

namespace {

LedgerTotals keyedTotals(const std::vector<LedgerRegion>& regions, std::vector<LedgerKey> keys,
                         const std::vector<std::filesystem::path>& excluded, NameMatching matching)
{
    std::vector<LedgerKey> excludedKeys;
    excludedKeys.reserve(excluded.size());
    for (const auto& path : excluded)
        excludedKeys.push_back(ledgerKey(path, matching));

    std::vector<Entry> entries;
    entries.reserve(regions.size());
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const LedgerRegion& region = regions[i];
        const bool isExcluded = std::any_of(excludedKeys.begin(), excludedKeys.end(),
                                            [&](const LedgerKey& ex) { return isKeyPrefix(ex, keys[i]); });
        // The key is moved only after the exclusion test has read it. Negative sizes enter as 0,
        // which keeps the sums in `nestedBytes` from shrinking.
        if (!isExcluded)
            entries.push_back({std::move(keys[i]), &region, std::max<std::int64_t>(region.bytes, 0), region.partial});
    }

    // `kept` must outlive the `fold` call, since the nested map holds views into its keys.
    const auto kept = deduplicated(std::move(entries));
    return fold(kept, nestedBytes(kept));
}

} // namespace

LedgerTotals ByteLedger::totals(const std::vector<LedgerRegion>& regions,
                                const std::vector<std::filesystem::path>& excluded, NameMatching matching)
{
    std::vector<LedgerKey> keys;
    keys.reserve(regions.size());
    for (const auto& region : regions)
        keys.push_back(ledgerKey(region.path, matching));
    return keyedTotals(regions, std::move(keys), excluded, matching);
}

LedgerTotals ByteLedger::totals(const std::vector<LedgerRegion>& regions, std::vector<LedgerKey> keys,
                                const std::vector<std::filesystem::path>& excluded)
{
    // Keys and regions are paired by index. The excluded paths are keyed with
    // `platformNameMatching`, so the supplied keys have to be built the same way for the prefixes
    // to compare.
    if (keys.size() != regions.size())
        throw std::invalid_argument("ByteLedger::totals: one key is needed for each region");
    return keyedTotals(regions, std::move(keys), excluded, platformNameMatching);
}

} // namespace sorvaline
