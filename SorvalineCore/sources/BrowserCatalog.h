#pragma once
// The browsers whose disk caches the browser-caches source reports, and where each keeps its cache; the
// layout's browser programs say which running processes mean each is open.
#include <QString>
#include <QStringList>

#include <vector>

namespace sorvaline {

struct BrowserCatalog {
    QString key;          // used in item identifiers
    QString name;         // shown in titles, explanations and lock texts
    QString relativePath; // the macOS cache folder below the home folder
    bool perProfile = false; // the cache folder holds one folder per profile

    static const std::vector<BrowserCatalog>& all();

    bool operator==(const BrowserCatalog&) const = default;
};

} // namespace sorvaline
