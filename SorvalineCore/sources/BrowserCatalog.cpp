#include "sources/BrowserCatalog.h"

namespace sorvaline {

const std::vector<BrowserCatalog>& BrowserCatalog::all()
{
    // key, name, bundles, relativePath, perProfile
    static const std::vector<BrowserCatalog> catalog{
        {"safari", "Safari", {"Safari.app"}, "Library/Caches/com.apple.Safari", false},
        {"chrome", "Google Chrome", {"Google Chrome.app"}, "Library/Caches/Google/Chrome", false},
        {"edge", "Microsoft Edge", {"Microsoft Edge.app"}, "Library/Caches/Microsoft Edge", false},
        {"brave", "Brave", {"Brave Browser.app"}, "Library/Caches/BraveSoftware/Brave-Browser", false},
        {"firefox", "Firefox", {"Firefox.app", "Firefox Developer Edition.app", "Firefox Nightly.app"},
         "Library/Caches/Firefox/Profiles", true},
        {"arc", "Arc", {"Arc.app"}, "Library/Caches/company.thebrowser.Browser", false},
        {"opera", "Opera", {"Opera.app"}, "Library/Caches/com.operasoftware.Opera", false},
    };
    return catalog;
}

} // namespace sorvaline
