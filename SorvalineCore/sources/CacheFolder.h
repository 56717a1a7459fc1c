#pragma once
// One cache folder an application keeps in the user's Library, as the app-cache listing found it.
#include <QString>

#include <filesystem>

namespace sorvaline {

struct CacheFolder {
    enum class Kind {
        library,   // an application's folder directly in Library/Caches
        container, // the caches folder of a sandboxed application's container
        kept,      // a developer tool's folder in Library/Caches that holds more than a cache
    };

    QString name;               // the folder's own name, or the container's name
    std::filesystem::path url;  // what is measured and removed
    Kind kind = Kind::library;

    bool operator==(const CacheFolder&) const = default;
};

} // namespace sorvaline
