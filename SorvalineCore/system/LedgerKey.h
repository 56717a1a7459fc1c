#pragma once
// The key by which the disk accounting compares paths: one spelling for every way to name a folder.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace sorvaline {

// Canonical path components, each in Unicode NFC and lowercased (UTF-8). A component that is not
// valid UTF-8 keeps its bytes, so distinct undecodable names never collapse into one key.
using LedgerKey = std::vector<std::string>;

LedgerKey ledgerKey(const std::filesystem::path& path);

// Component-wise prefix; a key is a prefix of itself.
bool isKeyPrefix(const LedgerKey& prefix, const LedgerKey& key);
// A prefix with fewer components.
bool isStrictKeyPrefix(const LedgerKey& prefix, const LedgerKey& key);

struct LedgerKeyHash {
    std::size_t operator()(const LedgerKey& key) const noexcept;
};

} // namespace sorvaline
