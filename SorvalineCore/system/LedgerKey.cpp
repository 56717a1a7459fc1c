#include "system/LedgerKey.h"

#include "files/PathRelations.h"
#include "system/FilePaths.h"

#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <functional>

namespace sorvaline {

namespace {

std::string foldedComponent(const std::string& component)
{
    // Plain ASCII is already in NFC: lowering it needs no decoding, and most names are plain ASCII.
    if (std::all_of(component.begin(), component.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string lowered = component;
        for (char& c : lowered)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return lowered;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(component.data(), qsizetype(component.size())));
    if (decoder.hasError())
        return component;
    return text.normalized(QString::NormalizationForm_C).toLower().toStdString();
}

} // namespace

LedgerKey ledgerKey(const std::filesystem::path& path)
{
    LedgerKey key = canonicalPathComponents(path);
    for (auto& component : key)
        component = foldedComponent(component);
    return key;
}

bool isKeyPrefix(const LedgerKey& prefix, const LedgerKey& key)
{
    return componentsStartWith(key, prefix);
}

bool isStrictKeyPrefix(const LedgerKey& prefix, const LedgerKey& key)
{
    return prefix.size() < key.size() && isKeyPrefix(prefix, key);
}

std::size_t LedgerKeyHash::operator()(const LedgerKey& key) const noexcept
{
    std::size_t seed = key.size();
    for (const auto& component : key)
        seed ^= std::hash<std::string>{}(component) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

} // namespace sorvaline
