#include "sources/BrowserCatalog.h"

namespace sorvaline {

const std::vector<BrowserCatalog>& BrowserCatalog::all()
{
    // key, name, the macOS cache folder (none: the browser has no place there), perProfile. The layout's
    // tool places say where the cache is on Linux.
    static const std::vector<BrowserCatalog> catalog{
        {"safari", "Safari", "Library/Caches/com.apple.Safari", false},
        {"chrome", "Google Chrome", "Library/Caches/Google/Chrome", false},
        {"chromium", "Chromium", "", false},
        {"edge", "Microsoft Edge", "Library/Caches/Microsoft Edge", false},
        {"brave", "Brave", "Library/Caches/BraveSoftware/Brave-Browser", false},
        {"firefox", "Firefox", "Library/Caches/Firefox/Profiles", true},
        {"arc", "Arc", "Library/Caches/company.thebrowser.Browser", false},
        {"opera", "Opera", "Library/Caches/com.operasoftware.Opera", false},
        {"vivaldi", "Vivaldi", "", false},
    };
    return catalog;
}

} // namespace sorvaline
