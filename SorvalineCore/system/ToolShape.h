#pragma once
// What a tool writes in the folder it keeps its data in, by the key of that folder's place ("key/label" for
// a place labelled within its key): the folder a value names is the tool's only when every entry at its top
// is one the tool writes there, by name and kind, and, where a name alone says little, every entry one
// level below it too; and where the tool itself keeps a repository or a project's files inside.
#include <QRegularExpression>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace sorvaline {

struct ToolShape {
    enum class Kind { folder, file };
    struct Entry {
        QRegularExpression name; // the whole name
        Kind kind = Kind::folder;
        // What such a folder holds, where its name alone could be any folder's; empty: not looked into.
        std::vector<Entry> below = {};
    };

    QString key;
    std::vector<Entry> entries;
    // Paths below the folder ("a/b", whole) where the tool keeps a version-control folder of its own, and
    // where it unpacks packages that hold project files.
    QRegularExpression repositories;
    QRegularExpression projects;

    // The rule an entry at the top meets, or null.
    const Entry* admitted(const std::string& name, Kind kind) const;
    bool keepsRepositoryAt(std::string_view relative) const;
    bool keepsProjectAt(std::string_view relative) const;

    // The shape of `key`; none for a place no setting can name.
    static const ToolShape* of(const QString& key);
};

// Names that make a folder holding them a version-control work tree, or a project, wherever they lie.
bool isVersionControlName(std::string_view name);
bool isProjectMarker(std::string_view name);

} // namespace sorvaline
