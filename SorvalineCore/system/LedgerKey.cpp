#include "system/LedgerKey.h"

#include "files/FilePaths.h"

#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>
#include <functional>

namespace sorvaline {

namespace {

// A NUL in a name is written as escape + 1, the escape itself as escape + 2: no key text holds a NUL
// other than its separators, and no two names share a text.
constexpr char escape = '\x01';
constexpr std::string_view escaped("\0\x01", 2);

void appendEscaped(std::string& out, std::string_view name)
{
    if (name.find_first_of(escaped) == std::string_view::npos) {
        out += name;
        return;
    }
    for (const char c : name) {
        if (c == '\0' || c == escape) {
            out += escape;
            out += c == '\0' ? '\x01' : '\x02';
        } else {
            out += c;
        }
    }
}

std::string unescaped(std::string_view keyed)
{
    std::string out;
    out.reserve(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        if (keyed[i] == escape && i + 1 < keyed.size()) {
            out += keyed[++i] == '\x01' ? '\0' : escape;
            continue;
        }
        out += keyed[i];
    }
    return out;
}

std::string folded(std::string_view component)
{
    std::string out;
    // Plain ASCII is already in NFC: lowering it needs no decoding, and most names are plain ASCII.
    if (std::all_of(component.begin(), component.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        out.reserve(component.size());
        for (const char c : component)
            out += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        return out;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(component.data(), qsizetype(component.size())));
    if (decoder.hasError())
        return std::string(component);
    return text.normalized(QString::NormalizationForm_C).toLower().toStdString();
}

void appendName(std::string& out, std::string_view component, NameMatching matching)
{
    if (matching == NameMatching::exact)
        appendEscaped(out, component);
    else
        appendEscaped(out, folded(component));
}

// Where the last component starts in a key's text that is not empty.
std::size_t lastComponentStart(const std::string& text)
{
    const std::size_t end = text.size() - 1; // the last component's NUL
    const std::size_t before = end == 0 ? std::string::npos : text.rfind('\0', end - 1);
    return before == std::string::npos ? 0 : before + 1;
}

} // namespace

void LedgerKey::pop_back()
{
    if (count_ == 0)
        return;
    text_.resize(lastComponentStart(text_));
    --count_;
}

std::string LedgerKey::back() const
{
    if (count_ == 0)
        return {};
    const std::size_t start = lastComponentStart(text_);
    return unescaped(std::string_view(text_).substr(start, text_.size() - 1 - start));
}

LedgerKey ledgerKey(const std::filesystem::path& path, NameMatching matching)
{
    // The usual path, absolute and without "." or "..", is keyed straight from its text: the accounting
    // keys every path of every item several times.
    if (const auto names = plainCanonicalText(path.native())) {
        LedgerKey key;
        key.text_.reserve(path.native().size() + 2);
        key.text_ += '/';
        key.text_ += '\0';
        key.count_ = 1;
        for (std::size_t start = 0; start <= names->size();) {
            const std::size_t slash = std::min(names->find('/', start), names->size());
            if (slash > start) {
                appendName(key.text_, names->substr(start, slash - start), matching);
                key.text_ += '\0';
                ++key.count_;
            }
            start = slash + 1;
        }
        return key;
    }
    const std::vector<std::string> components = canonicalPathComponents(path);
    LedgerKey key;
    std::size_t length = 0;
    for (const std::string& component : components)
        length += component.size() + 1;
    key.text_.reserve(length);
    for (const std::string& component : components) {
        appendName(key.text_, component, matching);
        key.text_ += '\0';
    }
    key.count_ = components.size();
    return key;
}

bool isKeyPrefix(const LedgerKey& prefix, const LedgerKey& key)
{
    return key.text().starts_with(prefix.text());
}

bool isStrictKeyPrefix(const LedgerKey& prefix, const LedgerKey& key)
{
    return prefix.size() < key.size() && isKeyPrefix(prefix, key);
}

std::size_t LedgerKeyHash::operator()(const LedgerKey& key) const noexcept
{
    return std::hash<std::string>{}(key.text());
}

} // namespace sorvaline
