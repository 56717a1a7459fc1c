#pragma once
// The settings page's export of the deletion log as a CSV file where the user chose.
#include "actions/DeletionLog.h"
#include "actions/DeletionLogError.h"

#include <QString>

#include <expected>
#include <filesystem>
#include <variant>

namespace sorvaline {

struct DeletionLogExport {
    DeletionLog log;

    // The log's read error, or the file system's error from the write.
    using WriteError = std::variant<DeletionLogError, QString>;

    // True when the log's size can be read and is above zero; the log is not opened.
    bool hasContent() const;
    // The whole CSV in one atomic write that replaces the destination; on failure an existing file
    // there stays as it was. Answers how many lines of the log could not be read and were left out.
    std::expected<qint64, WriteError> write(const std::filesystem::path& destination) const;

    bool operator==(const DeletionLogExport&) const = default;
};

} // namespace sorvaline
