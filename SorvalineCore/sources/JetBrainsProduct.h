#pragma once
// The JetBrains IDEs and Android Studio builds whose per-version folders the editors source knows.
#include <QString>

#include <vector>

namespace sorvaline {

struct JetBrainsProduct {
    enum class Family { jetBrains, androidStudio };

    QString prefix;   // the letters that start its folder names
    QString display;  // its name in titles and lock texts, not localized
    QString fragment; // a piece of its processes' command paths
    Family family = Family::jetBrains;

    bool operator==(const JetBrainsProduct&) const = default;

    static const std::vector<JetBrainsProduct>& catalogue();
};

} // namespace sorvaline
