#pragma once
// The selection bar's first words: a finished sentence, or a label with a byte count shown big.
#include "model/ScanItem.h"

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <vector>

namespace sorvaline {

struct SelectionHeadline {
    Q_GADGET
    Q_PROPERTY(bool isCounted READ isCounted)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(double bytes READ byteCount)

public:
    enum class Kind { text, counted };
    Kind kind = Kind::text;
    QString text;  // the sentence, or the label of a count
    std::int64_t bytes = 0;

    static SelectionHeadline sentence(QString text) { return {Kind::text, std::move(text), 0}; }
    static SelectionHeadline counted(QString label, std::int64_t bytes) { return {Kind::counted, std::move(label), bytes}; }
    // From the selected items (already the actionable ones of the page).
    static SelectionHeadline forItems(const std::vector<ScanItem>& selected);

    bool isCounted() const { return kind == Kind::counted; }
    double byteCount() const { return double(bytes); }

    bool operator==(const SelectionHeadline&) const = default;
};

} // namespace sorvaline

Q_DECLARE_METATYPE(sorvaline::SelectionHeadline)
