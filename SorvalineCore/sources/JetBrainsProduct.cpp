/*
 * Holds the fixed table that ties a folder-name prefix to a product's title, process path fragment
 * and family. JetBrainsScan looks up rows by prefix and family, and uses the fragments to tell
 * whether a product is running.
 */
#include "sources/JetBrainsProduct.h"

namespace sorvaline {

using namespace Qt::StringLiterals;
using Family = JetBrainsProduct::Family;

const std::vector<JetBrainsProduct>& JetBrainsProduct::catalogue()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid.
    // Prefixes are compared whole, so "PyCharm" does not catch "PyCharmCE" folders and row order
    // does not matter there. A prefix may hold ASCII letters only, since splitFolderName ends it
    // at the first other character. Editions can share a fragment, so a running process cannot
    // tell them apart.
    static const std::vector<JetBrainsProduct> rows{
        // prefix                    display                      fragment                       family
        {u"IntelliJIdea"_s,         u"IntelliJ IDEA"_s,           u"/Contents/MacOS/idea"_s,      Family::jetBrains},
        {u"IdeaIC"_s,               u"IntelliJ IDEA Community"_s, u"/Contents/MacOS/idea"_s,      Family::jetBrains},
        {u"PyCharm"_s,              u"PyCharm"_s,                 u"/Contents/MacOS/pycharm"_s,   Family::jetBrains},
        {u"PyCharmCE"_s,            u"PyCharm Community"_s,       u"/Contents/MacOS/pycharm"_s,   Family::jetBrains},
        {u"WebStorm"_s,             u"WebStorm"_s,                u"/Contents/MacOS/webstorm"_s,  Family::jetBrains},
        {u"GoLand"_s,               u"GoLand"_s,                  u"/Contents/MacOS/goland"_s,    Family::jetBrains},
        {u"CLion"_s,                u"CLion"_s,                   u"/Contents/MacOS/clion"_s,     Family::jetBrains},
        {u"Rider"_s,                u"Rider"_s,                   u"/Contents/MacOS/rider"_s,     Family::jetBrains},
        {u"RubyMine"_s,             u"RubyMine"_s,                u"/Contents/MacOS/rubymine"_s,  Family::jetBrains},
        {u"PhpStorm"_s,             u"PhpStorm"_s,                u"/Contents/MacOS/phpstorm"_s,  Family::jetBrains},
        {u"DataGrip"_s,             u"DataGrip"_s,                u"/Contents/MacOS/datagrip"_s,  Family::jetBrains},
        {u"AndroidStudio"_s,        u"Android Studio"_s,          u"/Contents/MacOS/studio"_s,    Family::androidStudio},
        {u"AndroidStudioPreview"_s, u"Android Studio Preview"_s,  u"/Contents/MacOS/studio"_s,    Family::androidStudio},
    };
    return rows;
}

} // namespace sorvaline
