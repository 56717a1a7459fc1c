#pragma once
// A cleanup card's identity: an overview group or one developer tool.
#include "model/SourceID.h"
#include "viewmodels/CardGroup.h"

#include <compare>
#include <variant>

namespace sorvaline {

struct CardKey {
    std::variant<CardGroup, SourceID> value;

    static CardKey group(CardGroup group) { return {group}; }
    static CardKey source(SourceID source) { return {source}; }

    const CardGroup* groupValue() const { return std::get_if<CardGroup>(&value); }
    const SourceID* sourceValue() const { return std::get_if<SourceID>(&value); }

    auto operator<=>(const CardKey&) const = default;
    bool operator==(const CardKey&) const = default;
};

} // namespace sorvaline
