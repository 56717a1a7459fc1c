#pragma once
// Where a command shown in a box may wrap: only at the spaces between its words, never inside a quoted
// part or a word. Text layout alone also breaks after "/" and "-", which splits a quoted path.
#include <QString>
#include <QStringView>

#include <functional>

namespace sorvaline {

struct CommandLines {
    // The width a run of text takes on one line.
    using Measure = std::function<double(QStringView)>;

    // The text with each chosen space replaced by a line break. Lines are filled greedily up to `width`;
    // existing line breaks stay; a word wider than `width` gets a line of its own, where the layout may break
    // it further. A line that was indented (a JSON file's) keeps its indent where it wraps: the spaces are
    // put after the break, unless the indent takes half the width.
    static QString wrapped(const QString& text, double width, const Measure& measure);
    // The characters of `text` that `shown` (its wrapped form) shows from `start` to `end`: the indents put
    // after breaks are not the text's.
    static QString textBetween(const QString& text, const QString& shown, qsizetype start, qsizetype end);
};

} // namespace sorvaline
