/*
 * Reads the file through readRegularFile under the size limit and accepts the bytes only if they
 * are wholly valid UTF-8.
 */
#include "sources/SmallTextFile.h"

#include "files/RegularFile.h"

#include <QStringDecoder>

namespace sorvaline {

std::optional<QString> readSmallTextFile(const std::filesystem::path& path)
{
    const auto bytes = readRegularFile(path, smallTextFileLimit);
    if (!bytes || !*bytes)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(**bytes));
    // Ask only after decoding; being stateless, the decoder also reports a character cut off at
    // the end.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace sorvaline
