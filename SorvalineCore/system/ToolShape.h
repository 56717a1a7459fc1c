#pragma once
// What a tool writes in the folder it keeps its data in, by the key of that folder's place ("key/label" for
// a place labelled within its key): the folder a setting names is offered whole only when every entry in it
// has one of these names.
#include <QRegularExpression>
#include <QString>

#include <string>
#include <vector>

namespace sorvaline {

struct ToolShape {
    QString key;
    // Whole-name patterns of the entries the tool writes there.
    std::vector<QRegularExpression> entries;

    bool admits(const std::string& name) const;

    // Whether an entry of this name makes its folder a git work tree or a project, whatever a shape admits.
    static bool marksProject(const std::string& name);

    // The shape of `key`; none for a place no setting can name.
    static const ToolShape* of(const QString& key);
};

} // namespace sorvaline
