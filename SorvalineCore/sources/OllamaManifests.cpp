#include "sources/OllamaManifests.h"

#include "files/FileStatus.h"
#include "sources/EntryKind.h"
#include "sources/SmallTextFile.h"
#include "sources/SourceHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <fcntl.h>

#include <algorithm>

namespace sorvaline::OllamaManifests {

using namespace Qt::StringLiterals;

namespace {

const QString sha256Prefix = u"sha256:"_s;

void walkInto(const std::filesystem::path& folder, const std::vector<QString>& pathSoFar, Walk& out)
{
    const VisibleEntries listing = visibleEntries(folder);
    out.unreadable = out.unreadable || listing.unreadable;
    for (const VisibleEntry& entry : listing.entries) {
        std::vector<QString> path = pathSoFar;
        path.push_back(QString::fromUtf8(entry.name));
        if (entry.kind == EntryKind::directory)
            walkInto(folder / entry.name, path, out);
        else
            out.files.push_back(ManifestFile{folder / entry.name, std::move(path)});
    }
}

// Absent and null both mean the key was not given; a present value of the wrong shape fails.
std::optional<QJsonObject> layerObject(const QJsonValue& value, bool& malformed)
{
    if (!value.isObject()) {
        malformed = true;
        return std::nullopt;
    }
    return value.toObject();
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Anything at the path counts, a link by what it leads to.
bool blobExists(const std::filesystem::path& path)
{
    return statusAt(AT_FDCWD, path.c_str(), FollowLinks::yes).has_value();
}

} // namespace

Walk walk(const std::filesystem::path& manifestsFolder)
{
    Walk out;
    walkInto(manifestsFolder, {}, out);
    return out;
}

std::optional<QString> normalizedDigest(const QString& digest)
{
    if (!digest.startsWith(sha256Prefix))
        return std::nullopt;
    const QString hex = digest.mid(sha256Prefix.size());
    if (hex.isEmpty() || !std::all_of(hex.begin(), hex.end(), isHexDigit))
        return std::nullopt;
    // Counted and named in one spelling, so two spellings of one blob count as two uses of it.
    return sha256Prefix + hex.toLower();
}

std::optional<Parsed> parse(const std::filesystem::path& file, std::vector<QString> path)
{
    const std::optional<QString> text = readSmallTextFile(file);
    if (!text)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();

    bool malformed = false;
    std::vector<QJsonObject> layers;
    if (const QJsonValue config = root.value(u"config"_s); !config.isUndefined() && !config.isNull())
        if (auto layer = layerObject(config, malformed))
            layers.push_back(*layer);
    if (const QJsonValue list = root.value(u"layers"_s); !list.isUndefined() && !list.isNull()) {
        if (!list.isArray())
            return std::nullopt;
        for (const QJsonValue& element : list.toArray())
            if (auto layer = layerObject(element, malformed))
                layers.push_back(*layer);
    }
    if (malformed || layers.empty())
        return std::nullopt;

    Parsed parsed{std::move(path), file, {}};
    for (const QJsonObject& layer : layers) {
        const QJsonValue digest = layer.value(u"digest"_s);
        if (!digest.isString())
            return std::nullopt;
        const std::optional<QString> normalized = normalizedDigest(digest.toString());
        if (!normalized)
            return std::nullopt;
        parsed.digests.insert(*normalized);
    }
    return parsed;
}

std::filesystem::path blobFile(const std::filesystem::path& blobsFolder, const QString& digest)
{
    QString name = digest;
    name.replace(u':', u'-');
    return blobsFolder / name.toStdString();
}

QString modelName(const std::vector<QString>& path, bool shortForm)
{
    if (path.empty())
        return {};
    std::vector<QString> parts(path.begin(), path.end() - 1);
    if (shortForm && !parts.empty() && parts.front() == QStringView(defaultRegistryHost)) {
        parts.erase(parts.begin());
        if (parts.size() >= 2 && parts.front() == u"library"_s)
            parts.erase(parts.begin());
    }
    QStringList joined(parts.begin(), parts.end());
    return joined.join(u'/') + u':' + path.back();
}

std::vector<QString> modelNames(const std::vector<std::vector<QString>>& paths)
{
    std::map<QString, int> shortCounts;
    std::vector<QString> names;
    for (const auto& path : paths) {
        names.push_back(modelName(path, true));
        ++shortCounts[names.back()];
    }
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (shortCounts[names[i]] > 1)
            names[i] = modelName(paths[i], false);
    return names;
}

Files files(const Parsed& parsed, const std::map<QString, int>& useCounts, const std::filesystem::path& blobsFolder,
            const Measuring& measuring)
{
    Files out;
    out.urls.push_back(parsed.manifest);
    for (const QString& digest : parsed.digests) {
        const std::filesystem::path blob = blobFile(blobsFolder, digest);
        if (!blobExists(blob))
            continue;
        const auto count = useCounts.find(digest);
        const int uses = count == useCounts.end() ? 0 : count->second;
        if (uses == 1)
            out.urls.push_back(blob);
        else if (uses > 1)
            out.sharedBytes += measurePath(blob, measuring).allocatedBytes;
    }
    return out;
}

Store models(const std::filesystem::path& modelsFolder, const Measuring& measuring)
{
    Store store;
    const Walk found = walk(modelsFolder / "manifests");
    store.unreadable = found.unreadable;

    std::vector<Parsed> kept;
    for (const ManifestFile& file : found.files) {
        if (std::optional<Parsed> parsed = parse(file.url, file.path))
            kept.push_back(std::move(*parsed));
        else
            store.unreadable = true;
    }

    std::map<QString, int> useCounts;
    for (const Parsed& parsed : kept)
        for (const QString& digest : parsed.digests)
            ++useCounts[digest];

    std::vector<std::vector<QString>> paths;
    for (const Parsed& parsed : kept)
        paths.push_back(parsed.path);
    const std::vector<QString> names = modelNames(paths);

    const std::filesystem::path blobs = modelsFolder / "blobs";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        Files owned = files(kept[i], useCounts, blobs, measuring);
        store.models.push_back(OllamaModel{names[i], std::move(owned.urls), owned.sharedBytes});
    }
    std::stable_sort(store.models.begin(), store.models.end(),
                     [](const OllamaModel& a, const OllamaModel& b) { return a.name < b.name; });
    return store;
}

} // namespace sorvaline::OllamaManifests
