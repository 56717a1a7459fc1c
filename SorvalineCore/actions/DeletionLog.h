#pragma once
// The append-only record of every removal: one JSON line per record in "deletions.jsonl", each append
// durable before it returns, and its CSV export. Appends and reads are serialized by a lock file beside
// the log, across threads and processes.
#include "actions/DeletionLogError.h"
#include "actions/DeletionRecord.h"
#include "files/FileLockError.h"

#include <QString>

#include <expected>
#include <filesystem>
#include <variant>
#include <vector>

namespace sorvaline {

struct DeletionLog {
    std::filesystem::path url;

    using AppendError = std::variant<DeletionLogError, FileLockError>;

    // Blocks while another append or read holds the lock. A torn last line is ended before the record.
    std::expected<void, AppendError> append(const DeletionRecord& record) const;
    // The records in file order; stops at the first line that does not decode or has a foreign kind.
    std::expected<std::vector<DeletionRecord>, DeletionLogError> read() const;
    std::expected<QString, DeletionLogError> exportCSV() const;

    // CRLF rows, header first; fields guarded against spreadsheet formulas and quoted where needed.
    static QString makeCSV(const std::vector<DeletionRecord>& records);

    bool operator==(const DeletionLog&) const = default;
};

} // namespace sorvaline
