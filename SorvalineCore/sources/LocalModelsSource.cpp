/*
 * Finds the models that local AI tools keep in the home folder and turns each into a quarantine
 * item. `scan` resolves each store's folder through the platform layout, a reader per store lists
 * it into `Model` values, and `makeItems` measures these, picks a lock reason and builds the
 * items. Ollama goes through `ollamaResult`, because its manifests also decide shared bytes and
 * locks. The `AppActivity` objects live in `scan` and are lent to `makeItems` for the two tools
 * whose running app locks their models. A folder that could not be read travels as `unreadable`
 * and ends as an error text and a partial result.
 */
#include "sources/LocalModelsSource.h"

#include "sources/PlaceFolders.h"

#include "scan/ScanItemBuilder.h"
#include "sources/EntryKind.h"
#include "sources/ListingFailure.h"
#include "sources/OllamaManifests.h"
#include "sources/SourceHelpers.h"
#include "system/ChildNames.h"
#include "texts/Copy.h"
#include "texts/CopyActions.h"
#include "texts/CopyAgentSources.h"

#include <algorithm>

namespace sorvaline {

using namespace Qt::StringLiterals;

namespace {

constexpr std::int64_t idleNoteDays = 60;

QString fromName(const std::string& name)
{
    return QString::fromUtf8(name);
}

} // namespace

// The value goes into the item ids and into the layout keys `modelFolder` looks up, so a change
// here changes both: `huggingface` gives the key `localModels.huggingface` and ids that begin with
// it. `scan` spells out the torch key by hand, so the two must be changed together. The LM Studio
// kinds need different values, or a model found under both roots would get the same id twice. The
// empty return is reached only by a value outside the enum.
QString LocalModelsSource::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::ollama: return u"ollama"_s;
    case Kind::huggingface: return u"huggingface"_s;
    case Kind::lmstudio: return u"lmstudio"_s;
    case Kind::lmstudiocache: return u"lmstudiocache"_s;
    case Kind::whisper: return u"whisper"_s;
    case Kind::torch: return u"torch"_s;
    }
    return {};
}

QString LocalModelsSource::summary(Kind kind)
{
    switch (kind) {
    case Kind::ollama: return Copy::modelOllamaDownloadedRun();
    case Kind::huggingface: return Copy::modelRepositoryHuggingFace();
    case Kind::lmstudio:
    case Kind::lmstudiocache: return Copy::modelLMStudioDownloaded();
    case Kind::whisper: return Copy::speechRecognitionModelWhisper();
    case Kind::torch: return Copy::modelsCheckpointsFilesPyTorch();
    }
    return {};
}

QString LocalModelsSource::toolName(Kind kind)
{
    switch (kind) {
    case Kind::ollama: return u"Ollama"_s;
    case Kind::huggingface: return Copy::huggingFaceTools();
    case Kind::lmstudio:
    case Kind::lmstudiocache: return u"LM Studio"_s;
    case Kind::whisper: return u"Whisper"_s;
    case Kind::torch: return u"PyTorch"_s;
    }
    return {};
}

const AgentApp& LocalModelsSource::ollamaApp()
{
    static const AgentApp app{u"Ollama"_s, {u"/Ollama.app/Contents/"_s, u"/bin/ollama"_s}, {}};
    return app;
}

const AgentApp& LocalModelsSource::lmStudioApp()
{
    static const AgentApp app{u"LM Studio"_s, {u"/LM Studio.app/Contents/"_s}, {}};
    return app;
}

// Both roots are searched, each under its own kind. The list is built on first use and the
// returned reference stays valid afterwards.
const std::vector<LocalModelsSource::LMStudioRoot>& LocalModelsSource::lmStudioRoots()
{
    static const std::vector<LMStudioRoot> roots{
        {Kind::lmstudio, ".lmstudio/models"},
        {Kind::lmstudiocache, ".cache/lm-studio/models"},
    };
    return roots;
}

std::optional<std::filesystem::path> LocalModelsSource::modelFolder(const std::filesystem::path& home,
                                                                   const PlatformLayout& layout, Kind kind,
                                                                   const char* catalogued)
{
    // The first place that passes both checks wins, so the order of the layout's places is their
    // priority. When none passes, the caller skips the store without an error.
    for (const ToolPlace& place : layout.places(u"localModels."_s + rawValue(kind), QString::fromUtf8(catalogued), home))
        if (isTrustedAnchor(place.anchor, home) && holdsOnlyItsToolsData(place, place.folder(), home))
            return place.folder();
    return std::nullopt;
}

ScanResult LocalModelsSource::ollamaResult(const ScanContext& context, AppActivity& activity)
{
    const auto folder = modelFolder(context.home, context.layout, Kind::ollama, ".ollama/models");
    if (!folder)
        return ScanResult::empty();
    const OllamaManifests::Store store = OllamaManifests::models(*folder, context);
    // A manifest that could not be read still holds on to its blobs, so no blob can be called unique.
    const std::optional<QString> lock =
        store.unreadable ? std::optional<QString>(Copy::ollamaModelFilesCould()) : std::nullopt;
    std::vector<Model> models;
    for (const OllamaModel& found : store.models)
        models.push_back(Model{Kind::ollama, found.name, u"ollama "_s + found.name, found.urls, found.sharedBytes, lock});
    // The same flag that locks each model also makes the result partial, even when no model was
    // found.
    const std::optional<QString> error =
        store.unreadable ? std::optional<QString>(Copy::modelManifestsCouldNot()) : std::nullopt;
    return makeItems(models, &activity, context, error);
}

LocalModelsSource::Models LocalModelsSource::huggingFaceModels(const std::filesystem::path& hub)
{
    const ChildNames listing = childNames(hub);
    std::vector<QString> folders;
    for (const std::string& name : listing.names)
        if (name.starts_with("models--"))
            folders.push_back(fromName(name));
    // Sorted here so that the items don't depend on the order in which the folder was read.
    std::sort(folders.begin(), folders.end());

    Models out;
    out.unreadable = listing.unreadable;
    for (const QString& folder : folders) {
        // `models--org--name` loses its 8-character prefix and becomes `org/name`. Only the first
        // `--` is replaced, so `models--org--a--b` gives `org/a--b`, and `models--name` is just
        // `name`.
        QString name = folder.mid(8);
        if (const qsizetype separator = name.indexOf(u"--"_s); separator >= 0)
            name.replace(separator, 2, u'/');
        out.models.push_back(Model{Kind::huggingface, name, name, {hub / folder.toStdString()}, 0, std::nullopt});
    }
    return out;
}

LocalModelsSource::Models LocalModelsSource::lmStudioModels(const std::filesystem::path& home,
                                                            const PlatformLayout& layout)
{
    Models out;
    for (const LMStudioRoot& root : lmStudioRoots()) {
        const auto place = modelFolder(home, layout, root.kind, root.path);
        if (!place)
            continue;
        const std::filesystem::path& folder = *place;
        const VisibleEntries publishers = visibleEntries(folder);
        out.unreadable = out.unreadable || publishers.unreadable;
        // Models lie two levels down, as publisher/model. Loose files beside the publisher folders
        // are skipped, while on the second level a file counts as a model too. One unreadable
        // publisher marks the whole listing, but the others are still read.
        for (const VisibleEntry& publisher : publishers.entries) {
            if (publisher.kind != EntryKind::directory)
                continue;
            const VisibleEntries entries = visibleEntries(folder / publisher.name);
            out.unreadable = out.unreadable || entries.unreadable;
            for (const VisibleEntry& entry : entries.entries) {
                const QString name = fromName(publisher.name) + u'/' + fromName(entry.name);
                out.models.push_back(
                    Model{root.kind, name, name, {folder / publisher.name / entry.name}, 0, std::nullopt});
            }
        }
    }
    return out;
}

LocalModelsSource::Models LocalModelsSource::whisperModels(const std::filesystem::path& folder)
{
    const VisibleEntries listing = visibleEntries(folder);
    Models out;
    out.unreadable = listing.unreadable;
    for (const VisibleEntry& entry : listing.entries) {
        if (entry.kind != EntryKind::file)
            continue;
        const QString name = fromName(entry.name);
        out.models.push_back(
            Model{Kind::whisper, name, Copy::whisperModelTitlePrefix(name), {folder / entry.name}, 0, std::nullopt});
    }
    // A folder that holds entries but no plain file, say only subfolders, is offered whole as one
    // item; an empty one gives nothing. As soon as one file is found, the subfolders are left out.
    if (out.models.empty() && !listing.entries.empty())
        out.models.push_back(Model{Kind::whisper, u"whisper"_s, Copy::whisperModels(), {folder}, 0, std::nullopt});
    return out;
}

LocalModelsSource::Models LocalModelsSource::torchModels(const std::filesystem::path& folder)
{
    const ChildNames listing = childNames(folder);
    Models out;
    out.unreadable = listing.unreadable;
    // The cache is one item, not one per checkpoint. An unreadable folder is listed as well,
    // because an empty name list doesn't prove it empty.
    if (listing.unreadable || !listing.names.empty())
        out.models.push_back(Model{Kind::torch, u"torch"_s, Copy::pyTorchCache(), {folder}, 0, std::nullopt});
    return out;
}

Explanation LocalModelsSource::explanation(const Model& model, const DirectoryStats& measurement, const QDateTime& now)
{
    QStringList what{summary(model.kind)};
    if (model.sharedBytes >= 1)
        what << Copy::sharedBlobStays(model.sharedBytes);
    // The idle note rests on the newest modification time, which doesn't tell when a model was
    // last loaded.
    if (const std::optional<QString> idle = idleDaysNote(measurement.newestModification, now, idleNoteDays))
        what << *idle;
    return Explanation{what.join(u' '), Copy::noLongerLoadModel(toolName(model.kind)),
                       Copy::restoreWithin7Days() + u' ' + Copy::redownloadSize(measurement.allocatedBytes)};
}

ScanResult LocalModelsSource::makeItems(const std::vector<Model>& models, AppActivity* activity,
                                        const ScanContext& context, const std::optional<QString>& error)
{
    ScanResult result;
    for (const Model& model : models) {
        // A stop drops the items built so far in this call rather than showing an incomplete
        // store; the results of other stores aren't touched. An `error` that was passed in is
        // still added below.
        if (context.stopToken.stop_requested()) {
            result.items.clear();
            result.partial = true;
            break;
        }
        const DirectoryStats measurement = measureItem(model.urls, context);
        // The first reason found wins: a running app, then the store's own lock, then files that
        // could not be read. With a null `activity` the first step is skipped. A locked model is
        // still listed, with the size that was measured.
        std::optional<QString> lock = activity ? activity->runningLockReason() : std::nullopt;
        if (!lock)
            lock = model.lockReason;
        if (!lock && measurement.partial)
            lock = Copy::filesCouldNotRead();
        result.items.push_back(
            ScanItemBuilder(SourceID::localModels, u"localModels."_s + rawValue(model.kind) + u'.' + model.name,
                            model.title)
                .urls(model.urls)
                .measured(measurement)
                .safety(SafetyLevel::yellow)
                .action(ActionKind::quarantine(), false)
                .explanation(explanation(model, measurement, context.now))
                .lockedBecause(lock)
                .build());
        // One partly measured model makes the whole result partial, and later complete ones don't
        // undo that.
        result.partial = result.partial || measurement.partial;
    }
    if (error) {
        result.partial = true;
        result.errors.push_back(*error);
    }
    return result;
}

ScanResult LocalModelsSource::scan(const ScanContext& context) const
{
    AppActivity ollama(ollamaApp(), context.processes);
    AppActivity lmStudio(lmStudioApp(), context.processes);
    const auto listingError = [](const Models& found) {
        return found.unreadable ? std::optional<QString>(someFoldersCouldNotBeRead) : std::nullopt;
    };
    const auto folderOf = [&](Kind kind, const char* catalogued) {
        return modelFolder(context.home, context.layout, kind, catalogued);
    };
    const auto hub = folderOf(Kind::huggingface, ".cache/huggingface/hub");
    const Models huggingFace = hub ? huggingFaceModels(*hub) : Models{};
    const Models lmStudioFound = lmStudioModels(context.home, context.layout);
    const auto whisperFolder = folderOf(Kind::whisper, ".cache/whisper");
    const Models whisper = whisperFolder ? whisperModels(*whisperFolder) : Models{};
    // A cache folder that is a link may lead onto another disk or into someone else's files.
    const auto torchFolders =
        PlaceFolders::urls(context.layout.places(u"localModels.torch"_s, u".cache/torch"_s, context.home), context.home);
    // Only the first folder is used, so the fixed name `torch` can't give two items the same id.
    const Models torch = torchFolders.empty() ? Models{} : torchModels(torchFolders.front());
    // Hugging Face, Whisper and PyTorch get no `AppActivity`, so a running app never locks their
    // items.
    return ScanResult::merged({
        ollamaResult(context, ollama),
        makeItems(huggingFace.models, nullptr, context, listingError(huggingFace)),
        makeItems(lmStudioFound.models, &lmStudio, context, listingError(lmStudioFound)),
        makeItems(whisper.models, nullptr, context, listingError(whisper)),
        makeItems(torch.models, nullptr, context, listingError(torch)),
    });
}

} // namespace sorvaline
