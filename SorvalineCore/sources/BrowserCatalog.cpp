#include "sources/BrowserCatalog.h"

namespace sorvaline {

const std::vector<BrowserCatalog>& BrowserCatalog::all()
{
    // key, name, process fragments (the macOS bundle, then the Linux program folders), the macOS cache
    // folder (none: the browser has no place there), perProfile. The layout's tool places say where the
    // cache is on Linux.
    static const std::vector<BrowserCatalog> catalog{
        {"safari", "Safari", {"Safari.app"}, "Library/Caches/com.apple.Safari", false},
        {"chrome", "Google Chrome", {"Google Chrome.app", "/opt/google/chrome"}, "Library/Caches/Google/Chrome", false},
        {"chromium", "Chromium", {"/usr/lib/chromium/", "/snap/chromium/"}, "", false},
        {"edge", "Microsoft Edge", {"Microsoft Edge.app", "/opt/microsoft/msedge"}, "Library/Caches/Microsoft Edge", false},
        {"brave", "Brave", {"Brave Browser.app", "/opt/brave.com/"}, "Library/Caches/BraveSoftware/Brave-Browser", false},
        {"firefox", "Firefox",
         {"Firefox.app", "Firefox Developer Edition.app", "Firefox Nightly.app", "/usr/lib/firefox-esr/", "/usr/lib/firefox/",
          "/opt/firefox/", "/snap/firefox/"},
         "Library/Caches/Firefox/Profiles", true},
        {"arc", "Arc", {"Arc.app"}, "Library/Caches/company.thebrowser.Browser", false},
        {"opera", "Opera", {"Opera.app", "/opera/opera"}, "Library/Caches/com.operasoftware.Opera", false},
        {"vivaldi", "Vivaldi", {"/opt/vivaldi/"}, "", false},
    };
    return catalog;
}

} // namespace sorvaline
