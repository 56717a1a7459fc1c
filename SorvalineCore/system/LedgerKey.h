#pragma once
// The key by which the disk accounting compares paths: one spelling for every way to name a folder.
#include <cstddef>
#include <filesystem>
#include <compare>
#include <string>

namespace sorvaline {

// How the names in one folder are told apart: folded as the Mac's file system folds them (letter case and
// Unicode composition), or byte for byte, as Linux's file systems tell them apart.
enum class NameMatching { folded, exact };

// The file systems this build runs on.
#if defined(__APPLE__)
inline constexpr NameMatching platformNameMatching = NameMatching::folded;
#else
inline constexpr NameMatching platformNameMatching = NameMatching::exact;
#endif

// Canonical path components, each matched as `NameMatching` says: folded ones in Unicode NFC and
// lowercased (UTF-8); a component that is not valid UTF-8 keeps its bytes, so distinct undecodable names
// never collapse into one key.
// Kept as one text, each component followed by a NUL, so that comparing, hashing and copying a key, and
// asking whether one lies inside another, work on that text alone. A NUL inside a name (a path that
// came from a file or a tool) is written as two other bytes, so it never reads as a separator. In key
// order, the keys inside a key follow it, one after another.
class LedgerKey {
public:
    LedgerKey() = default;

    void pop_back();
    // The last name as keyed.
    std::string back() const;
    std::size_t size() const { return count_; }
    const std::string& text() const { return text_; }

    bool operator==(const LedgerKey&) const = default;
    auto operator<=>(const LedgerKey& other) const { return text_ <=> other.text_; }

private:
    friend LedgerKey ledgerKey(const std::filesystem::path& path, NameMatching matching);

    std::string text_;
    std::size_t count_ = 0;
};

LedgerKey ledgerKey(const std::filesystem::path& path, NameMatching matching = platformNameMatching);

// Component-wise prefix; a key is a prefix of itself.
bool isKeyPrefix(const LedgerKey& prefix, const LedgerKey& key);
// A prefix with fewer components.
bool isStrictKeyPrefix(const LedgerKey& prefix, const LedgerKey& key);

struct LedgerKeyHash {
    std::size_t operator()(const LedgerKey& key) const noexcept;
};

} // namespace sorvaline
