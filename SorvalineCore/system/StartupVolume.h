#pragma once
// One volume (or folder measured as one) of the start-up disk, by the part of the disk accounting it
// makes up, with the bytes it occupies. The platform decides which part each of its volumes is.
#include <QString>

#include <cstdint>

namespace sorvaline {

struct StartupVolume {
    enum class Part {
        operatingSystem, // counted as the operating system
        swap,            // swap space, counted apart
        other,           // the user's data and anything else: not part of the operating system
    };

    QString name;
    Part part = Part::other;
    std::int64_t usedBytes = 0; // never negative
    // Where the platform measures a volume by walking folders: some of it could not be read.
    bool measuredPartially = false;

    bool operator==(const StartupVolume&) const = default;
};

} // namespace sorvaline
