#pragma once
// The alert ledger's file "alert-ledger.json": read leniently (anything unreadable is an empty ledger)
// and only ever replaced whole, through a private temporary file and a rename.
#include "files/SystemCallError.h"
#include "monitor/AlertLedger.h"

#include <cstddef>
#include <expected>
#include <filesystem>

namespace sorvaline {

struct AlertLedgerStore {
    std::filesystem::path url;

    // One entry per alert key; far beyond any real ledger.
    static constexpr std::size_t maxFileBytes = std::size_t(4) * 1024 * 1024;

    // Never fails: a missing, unreadable or malformed file gives an empty ledger, and so does anything
    // but a regular file of at most maxFileBytes.
    AlertLedger load() const;
    // Durable once it returns; leaves the previous file and no temporary file behind when it fails.
    std::expected<void, SystemCallError> save(const AlertLedger& ledger) const;

    // Compact, sorted keys, slashes escaped as \/.
    static QByteArray encode(const AlertLedger& ledger);

    bool operator==(const AlertLedgerStore&) const = default;
};

} // namespace sorvaline
