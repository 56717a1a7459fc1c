#include "sources/OrbStackData.h"

#include "scan/ScanItemBuilder.h"
#include "sources/ListingFailure.h"
#include "sources/PlainDirectoryPath.h"
#include "sources/SourceHelpers.h"
#include "texts/CopyActions.h"
#include "texts/CopyAgentSources.h"
#include "texts/CopyDeveloperSources.h"

#include <algorithm>

namespace sorvaline::OrbStackData {

using namespace Qt::StringLiterals;

const Outcome& Outcome::none()
{
    static const Outcome empty;
    return empty;
}

std::vector<QString> groupContainerFolders(const std::filesystem::path& home)
{
    const QString containers = u"Library/Group Containers"_s;
    if (!isPlainDirectoryPath(containers.toStdString(), home))
        return {};
    std::vector<QString> names;
    for (const std::string& name : childNames(home / containers.toStdString()).names) {
        const QString text = QString::fromStdString(name);
        if (text.contains(u"orbstack"_s, Qt::CaseInsensitive))
            names.push_back(text);
    }
    std::sort(names.begin(), names.end());
    std::vector<QString> out;
    for (const QString& name : names)
        out.push_back(containers + u'/' + name + u"/data"_s);
    return out;
}

std::vector<std::filesystem::path> folders(const std::filesystem::path& home)
{
    std::vector<QString> candidates{u".orbstack/data"_s};
    for (QString& path : groupContainerFolders(home))
        candidates.push_back(std::move(path));
    std::vector<std::filesystem::path> out;
    for (const QString& candidate : candidates)
        if (isPlainDirectoryPath(candidate.toStdString(), home))
            out.push_back(home / candidate.toStdString());
    return out;
}

Outcome outcome(const std::vector<std::filesystem::path>& folders, const DirectoryStats& stats)
{
    if (!stats.partial && stats.allocatedBytes < 1)
        return Outcome::none();
    Outcome out;
    out.partial = stats.partial;
    std::optional<QString> lock;
    if (stats.partial && stats.permissionDenied) {
        lock = Copy::filesCouldNotReadSize();
    } else if (stats.partial) {
        lock = Copy::filesCouldNotRead();
        out.errors.push_back(someFoldersCouldNotBeRead);
    }
    out.item = ScanItemBuilder(SourceID::docker, u"docker.orbstack"_s, Copy::orbStackData())
                   .urls(folders)
                   .measured(stats)
                   .safety(SafetyLevel::yellow)
                   .action(ActionKind::showOnly())
                   .explanation(Copy::orbStackContainersImagesLive(), Copy::removingFolderRemovesEvery())
                   .lockedBecause(std::move(lock))
                   .build();
    return out;
}

} // namespace sorvaline::OrbStackData
