#pragma once
// Shorthands for the catalogue's entries: a key as the tables write it, with its arguments.
#include "model/ProductIdentity.h"
#include "texts/Copy.h"

#include <utility>
#include <vector>

namespace sorvaline::Copy::detail {

using Arg = LocalizationValue::Argument;

inline QString text(const QString& key) { return localized(LocalizationValue(key)); }

inline QString text(const QString& key, std::vector<Arg> arguments)
{
    return localized(LocalizationValue(key, std::move(arguments)));
}

// The application's name goes into a text as an argument, never into a key.
inline Arg appName() { return ProductIdentity::appName; }

} // namespace sorvaline::Copy::detail
