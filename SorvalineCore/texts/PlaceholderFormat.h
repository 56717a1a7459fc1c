#pragma once
// The placeholders of catalogue keys and translations ("%@", "%lld", "%d", "%%", and the
// positional forms "%1$@", "%2$lld", "%3$d" a translation may use to reorder), and the one pass
// that puts arguments into them.
#include "texts/LocalizationValue.h"

#include <QStringView>

#include <optional>
#include <vector>

namespace sorvaline::PlaceholderFormat {

enum class Type { string, int64, int32 };

struct Placeholder {
    int index = 0; // of the argument, from 0
    Type type = Type::string;
    bool operator==(const Placeholder&) const = default;
};

// The placeholders in order, or none when the text holds a stray "%", a position of 0, or mixes
// positional and plain placeholders.
std::optional<std::vector<Placeholder>> parse(QStringView format);

// Whether a translation asks for exactly the arguments of the key: every argument used, each with
// the key's type, none beyond them.
bool sameArguments(QStringView key, QStringView translation);

// Whether the text holds anything that would read as a placeholder.
bool hasPlaceholder(QStringView text);

// Walks the format once; argument texts are copied as they are and never read again. A sequence
// that is no placeholder, or one without its argument, stays as written.
QString substitute(QStringView format, const std::vector<LocalizationValue::Argument>& arguments);

} // namespace sorvaline::PlaceholderFormat
