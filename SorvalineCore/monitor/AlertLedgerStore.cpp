/*
 * Stores the ledger as one JSON object and reads it back, treating whatever cannot be decoded as a
 * ledger with no entries, which makes alerts posted earlier count as new again.
 */
#include "monitor/AlertLedgerStore.h"

#include "files/AtomicFileWrite.h"
#include "files/RegularFile.h"

#include <QJsonDocument>

namespace sorvaline {

QByteArray AlertLedgerStore::encode(const AlertLedger& ledger)
{
    QByteArray bytes = QJsonDocument(ledger.toJson()).toJson(QJsonDocument::Compact);
    // Slashes appear only inside strings in JSON, so this is the encoder's usual escaping.
    bytes.replace("/", "\\/");
    return bytes;
}

AlertLedger AlertLedgerStore::load() const
{
    // Two layers to test: the outer holds a read error, the inner is empty when there is no file.
    const auto bytes = readRegularFile(url, maxFileBytes);
    if (!bytes || !*bytes)
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(**bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    return AlertLedger::fromJson(document.object()).value_or(AlertLedger{});
}

std::expected<void, SystemCallError> AlertLedgerStore::save(const AlertLedger& ledger) const
{
    return writeFileAtomically(encode(ledger), url);
}

} // namespace sorvaline
