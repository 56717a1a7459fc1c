#pragma once
// The folders build tools and package managers create inside a project, with the files that mark
// each tool's projects.
#include <QString>
#include <QStringList>

#include <set>
#include <string>
#include <vector>

namespace sorvaline {

struct ArtifactKind {
    QString name;        // the folder name, compared exactly
    QStringList markers; // empty: recognised by the name alone
    QString tool;        // empty where the texts name no tool

    // The fixed table; a project's artifacts are listed in this order.
    static const std::vector<ArtifactKind>& all();
    static const std::set<std::string, std::less<>>& folderNames();

    bool operator==(const ArtifactKind&) const = default;
};

} // namespace sorvaline
