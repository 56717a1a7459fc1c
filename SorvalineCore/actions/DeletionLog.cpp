/*
 * Appends removal records to the log, reads them back and turns them into CSV. An append encodes
 * its record before it takes the lock, so a refused record touches no file. A read checks the
 * file, takes the same lock and decodes line by line; the export builds on that read and shares
 * its limits and errors.
 */
#include "actions/DeletionLog.h"

#include "actions/ManifestJson.h"
#include "files/AppendOnlyFile.h"
#include "files/ExclusiveFileLock.h"
#include "files/FilePaths.h"
#include "files/FileStatus.h"
#include "files/FullSync.h"
#include "files/LockFile.h"
#include "files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace sorvaline {

namespace {

DeletionLogError writeFailed()
{
    return DeletionLogError(DeletionLogError::Kind::writeFailed);
}

DeletionLogError unreadable()
{
    return DeletionLogError(DeletionLogError::Kind::unreadable);
}

// The caller holds the log's lock.
std::expected<void, DeletionLogError> writeLocked(const std::filesystem::path& url, QByteArray line)
{
    const auto log = AppendOnlyFile::open(url);
    if (!log)
        return std::unexpected(writeFailed());
    // A line feed first when an earlier append was cut off inside its line.
    const auto torn = log->endsMidLine();
    // After a remnant such as {"at": the new record starts on its own line, so only the remnant is
    // lost to a later read.
    if (torn && *torn)
        line.prepend('\n');
    // The order matters: the bytes, then the file's sync, then for a new file its folder, which
    // holds the name. A failed sync can leave the line in the file, so writeFailed does not prove
    // that the record is absent.
    const bool ok = log->append(line) && log->sync()
        && (!log->created() || fullSyncPath(deletingLastComponent(url)).has_value());
    if (!ok)
        return std::unexpected(writeFailed());
    return {};
}

QString csvField(QString field)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    // A title "=1+1" becomes "'=1+1". This precedes the quoting so that the apostrophe ends up
    // inside the quotes.
    if (!field.isEmpty() && formulaStarts.contains(field.front()))
        field.prepend(u'\'');
    if (field.contains(u',') || field.contains(u'"') || field.contains(u'\r') || field.contains(u'\n')) {
        // Inner quotes are doubled before the outer ones are added: a "b", c becomes "a ""b"", c".
        field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        field = u'"' + field + u'"';
    }
    return field;
}

QString csvRow(const QStringList& fields)
{
    QStringList escaped;
    for (const QString& field : fields)
        escaped.append(csvField(field));
    return escaped.join(u',') + QStringLiteral("\r\n");
}

} // namespace

std::expected<void, DeletionLog::AppendError> DeletionLog::append(const DeletionRecord& record) const
{
    if (!DeletionRecord::acceptedKinds().contains(record.kind))
        return std::unexpected(DeletionLogError::invalidKind(record.kind));
    QByteArray line = record.bytes < 0 ? QByteArray() : record.encodedLine();
    if (line.isEmpty())
        return std::unexpected(writeFailed());
    line.append('\n');
    // Held until the method returns, which covers the check for a torn line as well as the write.
    const auto lock = ExclusiveFileLock::acquire(lockFilePath(url));
    if (!lock)
        return std::unexpected(lock.error());
    auto written = writeLocked(url, line);
    if (!written)
        return std::unexpected(written.error());
    return {};
}

std::expected<DeletionLog::Contents, DeletionLogError> DeletionLog::read() const
{
    // Only a log that is not there is empty; anything else that stops the look is a failure.
    if (const auto entry = statusAt(AT_FDCWD, url.c_str()); !entry) {
        if (entry.error().error == ENOENT)
            return Contents{};
        return std::unexpected(unreadable());
    }
    // Refused before the lock, so a pipe or a huge file at the log's path leaves no lock file behind.
    const auto target = statusAt(AT_FDCWD, url.c_str(), FollowLinks::yes);
    // A log of exactly 67,108,864 bytes is still read; one byte more is refused.
    if (!target || !S_ISREG(target->stat.st_mode) || std::uint64_t(target->stat.st_size) > maxFileBytes)
        return std::unexpected(unreadable());
    // Under the appenders' lock, so a line being written is never seen half-way.
    const auto lock = ExclusiveFileLock::acquire(lockFilePath(url));
    if (!lock)
        return std::unexpected(unreadable());
    // The limit is given again because the log can grow between the look above and the lock.
    const auto bytes = readRegularFile(url, maxFileBytes);
    if (!bytes)
        return std::unexpected(unreadable());
    if (!*bytes)
        return Contents{};
    QList<QByteArray> lines = (*bytes)->split('\n');
    // "a\nb\n" splits into "a", "b" and an empty piece, which is dropped. A blank line further up
    // stays and is reported as unreadable.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    Contents contents;
    contents.records.reserve(size_t(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto record = DeletionRecord::decodeLine(lines[i]);
        // decodeLine leaves the kind unchecked, so a well-formed record of another kind is turned
        // away here and its line number reported.
        if (record && DeletionRecord::acceptedKinds().contains(record->kind))
            contents.records.push_back(std::move(*record));
        else
            contents.unreadableLines.push_back(i + 1);
    }
    return contents;
}

std::expected<DeletionLog::CSVExport, DeletionLogError> DeletionLog::exportCSV() const
{
    auto contents = read();
    if (!contents)
        return std::unexpected(contents.error());
    return CSVExport{makeCSV(contents->records), qint64(contents->unreadableLines.size())};
}

QString DeletionLog::makeCSV(const std::vector<DeletionRecord>& records)
{
    // Header and rows match by position only; a column moved in one must move in the other.
    QString text = csvRow({QStringLiteral("at"), QStringLiteral("itemID"), QStringLiteral("title"),
                           QStringLiteral("bytes"), QStringLiteral("kind"), QStringLiteral("irreversible")});
    for (const auto& record : records)
        text += csvRow({ManifestJson::dateString(record.at), record.itemID, record.title,
                        QString::number(record.bytes), record.kind,
                        record.irreversible ? QStringLiteral("true") : QStringLiteral("false")});
    return text;
}

} // namespace sorvaline
