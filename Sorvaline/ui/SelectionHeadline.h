#pragma once
// The selection bar's first words: a finished sentence, or a label with a byte count shown big.
#include "model/ScanItem.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace sorvaline {

struct SelectionHeadline {
    enum class Kind { text, counted };
    Kind kind = Kind::text;
    QString text;  // the sentence, or the label of a count
    std::int64_t bytes = 0;

    static SelectionHeadline sentence(QString text) { return {Kind::text, std::move(text), 0}; }
    static SelectionHeadline counted(QString label, std::int64_t bytes) { return {Kind::counted, std::move(label), bytes}; }
    // From the selected items (already the actionable ones of the page).
    static SelectionHeadline forItems(const std::vector<ScanItem>& selected);

    bool operator==(const SelectionHeadline&) const = default;
};

} // namespace sorvaline
