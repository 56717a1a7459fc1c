#pragma once
// The append-only record of every removal: one JSON line per record in "deletions.jsonl", each append
// durable before it returns, and its CSV export. Appends and reads are serialized by a lock file beside
// the log, across threads and processes.
#include "actions/DeletionLogError.h"
#include "actions/DeletionRecord.h"
#include "files/FileLockError.h"

#include <QString>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <variant>
#include <vector>

namespace sorvaline {

struct DeletionLog {
    std::filesystem::path url;

    using AppendError = std::variant<DeletionLogError, FileLockError>;

    // Far beyond any real log, and small enough to read in memory; a larger log is unreadable.
    static constexpr std::size_t maxFileBytes = std::size_t(64) * 1024 * 1024;

    // What a read found: the records in file order, and the lines (from 1) that could not be read.
    struct Contents {
        std::vector<DeletionRecord> records;
        std::vector<qint64> unreadableLines;

        bool operator==(const Contents&) const = default;
    };

    // The CSV text of every record that could be read, and how many lines could not.
    struct CSVExport {
        QString text;
        qint64 unreadableLines = 0;

        bool operator==(const CSVExport&) const = default;
    };

    // Blocks while another append or read holds the lock. A torn last line is ended before the record.
    // A record with a negative byte count, or a log that is not a regular file, is writeFailed.
    std::expected<void, AppendError> append(const DeletionRecord& record) const;
    // Every line that decodes with one of the accepted kinds; a line cut off by a crash, or otherwise
    // spoilt, is reported and the lines after it are still read. Only a log that cannot be read at all
    // (not a regular file, above maxFileBytes, no access) is an error.
    std::expected<Contents, DeletionLogError> read() const;
    std::expected<CSVExport, DeletionLogError> exportCSV() const;

    // CRLF rows, header first; fields guarded against spreadsheet formulas and quoted where needed.
    static QString makeCSV(const std::vector<DeletionRecord>& records);

    bool operator==(const DeletionLog&) const = default;
};

} // namespace sorvaline
