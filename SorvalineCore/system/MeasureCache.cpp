/*
 * Lookups go from cheap to costly: an atomic count or flag, then one filter bit, then the map
 * under a shared lock. Writers change the map first and publish the bit and the count or flag
 * while still holding the exclusive lock. Folder totals and path statuses have separate maps,
 * locks and filters.
 */
#include "system/MeasureCache.h"

#include <mutex>

namespace sorvaline {

std::pair<std::size_t, std::uint64_t> MeasureCache::filterBit(std::size_t hash)
{
    // Inodes come in runs: mixed, so that neighbours spread over the words.
    const std::uint64_t mixed = std::uint64_t(hash) * 0x9e3779b97f4a7c15ULL;
    // The top 20 bits of the product number the bit; bit 130, for instance, is word 2 with mask 4.
    const std::uint64_t bit = mixed >> (64 - filterBits);
    return {std::size_t(bit >> 6), std::uint64_t(1) << (bit & 63)};
}

std::optional<DirectoryStats> MeasureCache::find(const FileIdentity& folder, bool crossesMounts) const
{
    if (count_.load(std::memory_order_acquire) == 0)
        return std::nullopt;
    const auto [word, mask] = filterBit(std::hash<FileIdentity>{}(folder));
    // A set bit may come from another folder that shares it, so only the map can confirm a hit.
    if ((filter_[word].load(std::memory_order_acquire) & mask) == 0)
        return std::nullopt;
    std::shared_lock lock(mutex_);
    const auto found = entries_.find(folder);
    if (found == entries_.end())
        return std::nullopt;
    const Entry& entry = found->second;
    // Totals of a walk that met no other mount serve both kinds of walk.
    if (entry.metOtherMount && entry.crossedMounts != crossesMounts)
        return std::nullopt;
    return entry.stats;
}

void MeasureCache::store(const FileIdentity& folder, Entry entry)
{
    std::unique_lock lock(mutex_);
    entries_.insert_or_assign(folder, std::move(entry));
    const auto [word, mask] = filterBit(std::hash<FileIdentity>{}(folder));
    filter_[word].fetch_or(mask, std::memory_order_release);
    count_.store(entries_.size(), std::memory_order_release);
}

std::size_t MeasureCache::size() const
{
    return count_.load(std::memory_order_acquire);
}

void MeasureCache::keepStatus(std::string path, const FileStatus& status)
{
    // Hashed before the path is moved into the map.
    const auto [word, mask] = filterBit(PathHash{}(path));
    std::unique_lock lock(statusMutex_);
    // The first status read stays: one handed out is never changed under its reader.
    statuses_.try_emplace(std::move(path), status);
    statusFilter_[word].fetch_or(mask, std::memory_order_release);
    keepsStatuses_.store(true, std::memory_order_release);
}

const FileStatus* MeasureCache::keptStatus(std::string_view path) const
{
    if (!keepsStatuses_.load(std::memory_order_acquire))
        return nullptr;
    const auto [word, mask] = filterBit(PathHash{}(path));
    if ((statusFilter_[word].load(std::memory_order_acquire) & mask) == 0)
        return nullptr;
    std::shared_lock lock(statusMutex_);
    const auto found = statuses_.find(path);
    // The pointer may outlive the lock: a rehash does not move the map's elements, and no method
    // erases or overwrites a status.
    return found == statuses_.end() ? nullptr : &found->second;
}

bool MeasureCache::keepsStatuses() const
{
    return keepsStatuses_.load(std::memory_order_acquire);
}

} // namespace sorvaline
