/*
 * Exports the deletion log as CSV to a file the caller names and returns how many log lines could
 * not be read. The text goes through QSaveFile, so an existing destination is replaced only once
 * commit() succeeds.
 */
#include "shell/DeletionLogExport.h"

#include <QSaveFile>

#include <system_error>

namespace sorvaline {

bool DeletionLogExport::hasContent() const
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(log.url, ec);
    // A missing log sets the error code and counts as empty.
    return !ec && size > 0;
}

std::expected<qint64, DeletionLogExport::WriteError> DeletionLogExport::write(const std::filesystem::path& destination) const
{
    const auto csv = log.exportCSV();
    if (!csv)
        return std::unexpected(WriteError(csv.error()));
    QSaveFile file(QString::fromStdString(destination.string()));
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(WriteError(file.errorString()));
    const QByteArray bytes = csv->text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return std::unexpected(WriteError(error));
    }
    if (!file.commit())
        return std::unexpected(WriteError(file.errorString()));
    return csv->unreadableLines;
}

} // namespace sorvaline
