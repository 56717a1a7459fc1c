#include "system/LedgerKey.h"

#include "files/PathRelations.h"
#include "system/FilePaths.h"

#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <mutex>
#include <string>
#include <unordered_map>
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

namespace {

LedgerKey computedKey(const std::filesystem::path& path)
{
    LedgerKey key = canonicalPathComponents(path);
    for (auto& component : key)
        component = foldedComponent(component);
    return key;
}

// An accounting asks for the key of one path many times over (planning, measuring, the ledger), from
// several threads. A key depends on the spelling alone, so earlier answers are kept, in shards that are
// emptied when full.
class KeyMemo {
public:
    LedgerKey find(const std::string& spelling, const std::filesystem::path& path)
    {
        Shard& shard = shards_[std::hash<std::string>{}(spelling) % shardCount];
        {
            std::lock_guard lock(shard.mutex);
            if (const auto found = shard.keys.find(spelling); found != shard.keys.end())
                return found->second;
        }
        LedgerKey key = computedKey(path);
        std::lock_guard lock(shard.mutex);
        if (shard.keys.size() >= maxPerShard)
            shard.keys.clear();
        shard.keys.emplace(spelling, key);
        return key;
    }

private:
    static constexpr std::size_t shardCount = 16;
    static constexpr std::size_t maxPerShard = 8192;
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, LedgerKey> keys;
    };
    std::array<Shard, shardCount> shards_;
};

} // namespace

LedgerKey ledgerKey(const std::filesystem::path& path)
{
    static KeyMemo memo;
    return memo.find(path.native(), path);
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
