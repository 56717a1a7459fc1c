#pragma once
// Scan source: AI models that local runtimes and tools downloaded into the home folder (Ollama,
// Hugging Face, LM Studio, Whisper, PyTorch), each offered for quarantine.
#include "model/Explanation.h"
#include "scan/SourceBase.h"
#include "system/AgentApp.h"
#include "system/AppActivity.h"
#include "system/DirectoryStats.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace sorvaline {

class LocalModelsSource final : public SourceBase {
public:
    // The store a model comes from; the raw value is part of the item id.
    enum class Kind { ollama, huggingface, lmstudio, lmstudiocache, whisper, torch };

    struct Model {
        Kind kind = Kind::ollama;
        QString name; // in the id
        QString title;
        std::vector<std::filesystem::path> urls;
        std::int64_t sharedBytes = 0;
        std::optional<QString> lockReason; // decided by the store itself
        bool operator==(const Model&) const = default;
    };

    struct Models {
        std::vector<Model> models;
        bool unreadable = false;
    };

    struct LMStudioRoot {
        Kind kind;
        const char* path; // relative to the home folder
    };

    LocalModelsSource() : LocalModelsSource(SourceID::localModels, false) {}
    LocalModelsSource(SourceID id, bool requiresDeveloperMode) : SourceBase(id, requiresDeveloperMode) {}

    static QString rawValue(Kind kind);
    static QString summary(Kind kind);
    static QString toolName(Kind kind);
    static const AgentApp& ollamaApp();
    static const AgentApp& lmStudioApp();
    static const std::vector<LMStudioRoot>& lmStudioRoots();

    static ScanResult ollamaResult(const ScanContext& context, AppActivity& activity);
    // Where the layout's tool keeps the models of `kind` (`catalogued`: the home-relative place the row
    // names); none when its setting's folder cannot be trusted.
    static std::optional<std::filesystem::path> modelFolder(const std::filesystem::path& home,
                                                            const PlatformLayout& layout, Kind kind,
                                                            const char* catalogued);
    // Each of these reads the folder given: the hub, the whisper and the torch cache folders.
    static Models huggingFaceModels(const std::filesystem::path& hub);
    static Models lmStudioModels(const std::filesystem::path& home, const PlatformLayout& layout);
    static Models whisperModels(const std::filesystem::path& folder);
    static Models torchModels(const std::filesystem::path& folder);
    static ScanResult makeItems(const std::vector<Model>& models, AppActivity* activity, const ScanContext& context,
                                const std::optional<QString>& error);
    static Explanation explanation(const Model& model, const DirectoryStats& measurement, const QDateTime& now);

    ScanResult scan(const ScanContext& context) const override;
};

} // namespace sorvaline
