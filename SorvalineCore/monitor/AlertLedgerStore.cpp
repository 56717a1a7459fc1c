#include "monitor/AlertLedgerStore.h"

#include "files/WriteAll.h"
#include "files/FilePaths.h"
#include "files/RegularFile.h"

#include <QJsonDocument>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace sorvaline {

namespace {

std::error_code lastError()
{
    return {errno != 0 ? errno : EIO, std::generic_category()};
}

std::expected<void, std::error_code> writeTemporary(const std::filesystem::path& path, const QByteArray& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::unexpected(lastError());
    if (auto written = writeAll(fd, bytes.constData(), std::size_t(bytes.size())); !written) {
        ::close(fd);
        return std::unexpected(std::error_code(written.error(), std::generic_category()));
    }
    if (::fsync(fd) != 0) {
        const std::error_code error = lastError();
        ::close(fd);
        return std::unexpected(error);
    }
    if (::close(fd) != 0)
        return std::unexpected(lastError());
    return {};
}

} // namespace

QByteArray AlertLedgerStore::encode(const AlertLedger& ledger)
{
    QByteArray bytes = QJsonDocument(ledger.toJson()).toJson(QJsonDocument::Compact);
    // Slashes appear only inside strings in JSON, so this is the encoder's usual escaping.
    bytes.replace("/", "\\/");
    return bytes;
}

AlertLedger AlertLedgerStore::load() const
{
    const auto bytes = readRegularFile(url, maxFileBytes);
    if (!bytes || !*bytes)
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(**bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    return AlertLedger::fromJson(document.object()).value_or(AlertLedger{});
}

std::expected<void, std::error_code> AlertLedgerStore::save(const AlertLedger& ledger) const
{
    const QByteArray bytes = encode(ledger);
    const std::filesystem::path folder = deletingLastComponent(url);
    if (auto made = createFolders(folder); !made)
        return std::unexpected(made.error().code());
    const std::string name = "." + lastComponent(url) + "."
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString() + ".tmp";
    const std::filesystem::path temporary = folder / name;
    auto result = writeTemporary(temporary, bytes);
    if (result && ::rename(temporary.c_str(), url.c_str()) != 0)
        result = std::unexpected(lastError());
    if (!result)
        ::unlink(temporary.c_str());
    return result;
}

} // namespace sorvaline
