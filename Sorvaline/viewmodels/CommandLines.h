#pragma once
// Where a command shown in a box may wrap: at the spaces between its words, never inside a quoted part or
// a word that fits. Text layout alone also breaks after "/" and "-", which splits a quoted path.
#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

namespace sorvaline {

struct CommandLines {
    // The width a run of text takes on one line.
    using Measure = std::function<double(QStringView)>;

    // The text as shown, and for each shown character the text's character it shows, or -1 for one put
    // in: an indent after a break, or a break inside a word.
    struct Shown {
        QString text;
        std::vector<qsizetype> source;
    };

    // Lines are filled greedily up to `width`, each chosen space replaced by a line break; existing line
    // breaks stay. A word wider than `width` is broken inside, after its last "/", "-" or quoted space that fits where
    // that leaves most of the line filled, else after as much as fits. A line that was indented (a JSON
    // file's) keeps its indent on every line it wraps onto, unless the indent takes half the width.
    static Shown layout(const QString& text, double width, const Measure& measure);
    static QString wrapped(const QString& text, double width, const Measure& measure);
    // The characters of `text` that its layout at `width` shows from `start` to `end`: what was put in
    // is not the text's, and a break that stands for a space is that space.
    static QString textBetween(const QString& text, double width, const Measure& measure, qsizetype start, qsizetype end);
};

} // namespace sorvaline
