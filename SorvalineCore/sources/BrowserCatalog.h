#pragma once
// The browsers whose disk caches the browser-caches source reports, and where each keeps its cache.
#include <QString>
#include <QStringList>

#include <vector>

namespace sorvaline {

struct BrowserCatalog {
    QString key;          // used in item identifiers
    QString name;         // shown in titles, explanations and lock texts
    QStringList bundles;  // application bundles and program folders whose running processes mean the browser is open
    QString relativePath; // the macOS cache folder below the home folder
    bool perProfile = false; // the cache folder holds one folder per profile

    static const std::vector<BrowserCatalog>& all();

    bool operator==(const BrowserCatalog&) const = default;
};

} // namespace sorvaline
