#pragma once
// The totals of the folders measured during one scan and the accounting after it, by what each folder
// is (device and inode), so that no folder is walked twice: a measurement of a folder already measured
// takes its totals, and a walk that reaches it takes them instead of going in. It keeps too the statuses
// read of entries that no walk kept totals for (a measured root's own, a folder the project walk listed),
// by path, so that a later walk listing one of them takes it instead of reading it again. Thread-safe.
#include "system/DirectoryStats.h"
#include "files/FileIdentity.h"
#include "files/FileStatus.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace sorvaline {

class MeasureCache {
public:
    struct Entry {
        DirectoryStats stats;
        // The walk met a folder on another mount inside; its totals then depend on whether it went in.
        bool metOtherMount = false;
        bool crossedMounts = false;

        bool operator==(const Entry&) const = default;
    };

    // The totals of the folder, when they were taken the way a walk that does or does not cross mounts
    // would take them.
    std::optional<DirectoryStats> find(const FileIdentity& folder, bool crossesMounts) const;
    // Only complete walks belong here: a stopped one has totals of nothing in particular.
    void store(const FileIdentity& folder, Entry entry);
    std::size_t size() const;

    // The status read of the entry at `path` (as a walk spells it), kept while the cache lives.
    void keepStatus(std::string path, const FileStatus& status);
    // Stays valid while the cache lives.
    const FileStatus* keptStatus(std::string_view path) const;
    bool keepsStatuses() const;

private:
    // One bit per group of folders, set once one of them is stored: every folder a walk meets is looked
    // up, nearly all in vain, and threads that took the lock for each would mostly wait on one another.
    static constexpr int filterBits = 20;
    static constexpr std::size_t filterWords = std::size_t(1) << (filterBits - 6);
    static std::pair<std::size_t, std::uint64_t> filterBit(std::size_t hash);

    mutable std::shared_mutex mutex_;
    std::unordered_map<FileIdentity, Entry> entries_;
    std::array<std::atomic<std::uint64_t>, filterWords> filter_{};
    // Lets walks skip the lock while nothing has been measured yet.
    std::atomic<std::size_t> count_{0};

    struct PathHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
    };

    // Every entry a walk lists is looked up: the same filter keeps nearly all of them off the lock.
    mutable std::shared_mutex statusMutex_;
    std::unordered_map<std::string, FileStatus, PathHash, std::equal_to<>> statuses_;
    std::array<std::atomic<std::uint64_t>, filterWords> statusFilter_{};
    std::atomic<bool> keepsStatuses_{false};
};

} // namespace sorvaline
