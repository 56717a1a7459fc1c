#pragma once
// The key by which the disk accounting compares paths: one spelling for every way to name a folder.
#include <cstddef>
#include <filesystem>
#include <compare>
#include <string>

namespace sorvaline {

// Canonical path components, each in Unicode NFC and lowercased (UTF-8). A component that is not
// valid UTF-8 keeps its bytes, so distinct undecodable names never collapse into one key.
// Kept as one text, each component followed by a NUL (which no name holds), so that comparing, hashing
// and copying a key, and asking whether one lies inside another, work on that text alone. In key
// order, the keys inside a key follow it, one after another.
class LedgerKey {
public:
    LedgerKey() = default;

    void pop_back();
    std::string back() const;
    std::size_t size() const { return count_; }
    const std::string& text() const { return text_; }

    bool operator==(const LedgerKey&) const = default;
    auto operator<=>(const LedgerKey& other) const { return text_ <=> other.text_; }

private:
    friend LedgerKey ledgerKey(const std::filesystem::path& path);

    std::string text_;
    std::size_t count_ = 0;
};

LedgerKey ledgerKey(const std::filesystem::path& path);

// Component-wise prefix; a key is a prefix of itself.
bool isKeyPrefix(const LedgerKey& prefix, const LedgerKey& key);
// A prefix with fewer components.
bool isStrictKeyPrefix(const LedgerKey& prefix, const LedgerKey& key);

struct LedgerKeyHash {
    std::size_t operator()(const LedgerKey& key) const noexcept;
};

} // namespace sorvaline
