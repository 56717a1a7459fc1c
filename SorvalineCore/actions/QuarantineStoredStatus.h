#pragma once
// What restore and purge may do with one stored path of an entry.
#include "files/FileIdentity.h"
#include "files/HeldFolder.h"
#include "actions/QuarantineMove.h"

#include <filesystem>
#include <memory>
#include <variant>

namespace sorvaline {

struct QuarantineStoredStatus {
    // The stored item exists in a verified entry folder; `move` is rebased onto the current mount point.
    struct Present {
        std::filesystem::path url;
        QuarantineMove move;
        // The entry folder holding it, opened without links and proven to lie in the root: whatever is
        // done to the item goes through this folder, never through its path again.
        std::shared_ptr<const HeldFolder> folder;
        // The stored item as found in that folder: it is deleted or moved only while it is still this one.
        FileIdentity identity;
        bool operator==(const Present&) const = default;
    };
    // The stored item is gone: its quarantine root is provably the real one (or provably removed), and the
    // folders on the way to the item, looked at without following a link, do not hold it.
    struct Gone {
        QuarantineMove move;
        bool operator==(const Gone&) const = default;
    };
    struct DiskNotConnected { bool operator==(const DiskNotConnected&) const = default; };
    struct RootUnusable { bool operator==(const RootUnusable&) const = default; };
    // The stored item exists but not in an entry folder of its entry inside the quarantine root.
    struct Outside { bool operator==(const Outside&) const = default; };

    std::variant<Present, Gone, DiskNotConnected, RootUnusable, Outside> value;

    template <typename T> bool is() const { return std::holds_alternative<T>(value); }
    template <typename T> const T* get() const { return std::get_if<T>(&value); }

    bool operator==(const QuarantineStoredStatus&) const = default;
};

} // namespace sorvaline
