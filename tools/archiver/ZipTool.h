#pragma once
// The two jobs of the archive program: pack one location into a new zip, keeping its parent's name, and
// unpack a zip into a folder without letting any entry reach outside it.
#include <string>

namespace sorvaline::zip {

// A folder gives an entry for itself and one per descendant under "<name>/"; anything else gives one
// entry "<parent name>/<name>". Links are stored as links; modes and modification times are kept.
// Returns false with a message in `error`.
bool create(const std::string& location, const std::string& zipPath, std::string& error);

// Refuses, before writing anything, absolute names, ".." components, and entries that are neither
// folders, files nor links. Writes only through descriptors of folders it made or checked beneath the
// destination, never through a link; an entry beneath a link or in place of an existing one fails.
bool extract(const std::string& zipPath, const std::string& destination, std::string& error);

// Extended timestamp extra field (modification time, seconds since 1970), kept beside the DOS time,
// which has two-second steps and no time zone.
inline constexpr unsigned short extendedTimestampID = 0x5455;

} // namespace sorvaline::zip
