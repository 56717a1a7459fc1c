#include "vocabulary/DeletionLogExport.h"

#include "files/AtomicFileWrite.h"


#include <system_error>

namespace sorvaline {

bool DeletionLogExport::hasContent() const
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(log.url, ec);
    return !ec && size > 0;
}

std::expected<qint64, DeletionLogExport::WriteError> DeletionLogExport::write(const std::filesystem::path& destination) const
{
    const auto csv = log.exportCSV();
    if (!csv)
        return std::unexpected(WriteError(csv.error()));
    // The folder is the one the user chose: it is never made here.
    if (const auto written = writeFileAtomically(csv->text.toUtf8(), destination, MissingFolders::fail); !written)
        return std::unexpected(WriteError(QString::fromStdString(written.error().describe())));
    return csv->unreadableLines;
}

} // namespace sorvaline
