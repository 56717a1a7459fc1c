#pragma once
// What an entry is without following links, and the plain files and folders of a folder.
#include <filesystem>
#include <string>
#include <vector>

namespace sorvaline {

// `file` is anything that is neither a folder nor a link; `missing` is any entry whose status cannot be read.
enum class EntryKind { file, directory, symlink, missing };

EntryKind entryKind(const std::filesystem::path& url);

// A non-hidden file or folder of a folder; links and unreadable entries are never among them.
struct VisibleEntry {
    std::string name;
    EntryKind kind = EntryKind::file;
    bool operator==(const VisibleEntry&) const = default;
};

struct VisibleEntries {
    std::vector<VisibleEntry> entries; // by name, capitals before small letters
    bool unreadable = false;
    bool operator==(const VisibleEntries&) const = default;
};

VisibleEntries visibleEntries(const std::filesystem::path& folder);

} // namespace sorvaline
