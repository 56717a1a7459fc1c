#include "system/MeasureCache.h"

#include <mutex>

namespace sorvaline {

std::optional<DirectoryStats> MeasureCache::find(const FileIdentity& folder, bool crossesMounts) const
{
    if (count_.load(std::memory_order_acquire) == 0)
        return std::nullopt;
    std::shared_lock lock(mutex_);
    const auto found = entries_.find(folder);
    if (found == entries_.end())
        return std::nullopt;
    const Entry& entry = found->second;
    if (entry.metOtherMount && entry.crossedMounts != crossesMounts)
        return std::nullopt;
    return entry.stats;
}

void MeasureCache::store(const FileIdentity& folder, Entry entry)
{
    std::unique_lock lock(mutex_);
    entries_.insert_or_assign(folder, std::move(entry));
    count_.store(entries_.size(), std::memory_order_release);
}

std::size_t MeasureCache::size() const
{
    return count_.load(std::memory_order_acquire);
}

} // namespace sorvaline
