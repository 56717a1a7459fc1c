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

    // The text with each chosen space replaced by a line break, so every character keeps its position.
    // Lines are filled greedily up to `width`; existing line breaks stay; a word wider than `width` gets a
    // line of its own, where the layout may break it further.
    static QString wrapped(const QString& text, double width, const Measure& measure);
};

} // namespace sorvaline
