#pragma once
// Reads Ollama's model store: one small JSON manifest per model and tag, naming content-addressed
// blobs that several models may share. Tells, per model, which files are its own and how many bytes
// it shares, so that taking a model never takes a blob another model still uses.
#include "sources/MeasurePath.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace sorvaline {

struct OllamaModel {
    QString name;
    std::vector<std::filesystem::path> urls; // the manifest, then the blobs only this model uses
    std::int64_t sharedBytes = 0;            // allocated bytes of the blobs it shares with other models
    bool operator==(const OllamaModel&) const = default;
};

namespace OllamaManifests {

// The folder under "manifests" that holds models pulled without naming a registry.
inline constexpr char16_t defaultRegistryHost[] = u"registry.ollama.ai";

struct ManifestFile {
    std::filesystem::path url;
    std::vector<QString> path; // components below "manifests", the file's own name last
};

struct Walk {
    std::vector<ManifestFile> files; // depth first, each folder by name
    bool unreadable = false;
};

// One readable manifest: every digest it names, each once, with its hex digits in lower case.
struct Parsed {
    std::vector<QString> path;
    std::filesystem::path manifest;
    std::set<QString> digests;
};

struct Store {
    std::vector<OllamaModel> models; // by name
    bool unreadable = false;         // some folder or manifest could not be read
};

Store models(const std::filesystem::path& modelsFolder, const Measuring& measuring = {});

Walk walk(const std::filesystem::path& manifestsFolder);
std::optional<Parsed> parse(const std::filesystem::path& file, std::vector<QString> path);
// "sha256:" and hex digits, the digits lower-cased; none for any other shape.
std::optional<QString> normalizedDigest(const QString& digest);
// The blob file of a normalized digest: its name is the digest with ":" turned into "-".
std::filesystem::path blobFile(const std::filesystem::path& blobsFolder, const QString& digest);
QString modelName(const std::vector<QString>& path, bool shortForm);
// Short names, except where two paths share one: those get their long names.
std::vector<QString> modelNames(const std::vector<std::vector<QString>>& paths);

struct Files {
    std::vector<std::filesystem::path> urls;
    std::int64_t sharedBytes = 0;
};
Files files(const Parsed& parsed, const std::map<QString, int>& useCounts, const std::filesystem::path& blobsFolder,
            const Measuring& measuring = {});

} // namespace OllamaManifests

} // namespace sorvaline
