#pragma once
// The user's scan settings and the two boolean application flags, read from the settings domain.
#include <QJsonObject>
#include <QString>

#include <array>
#include <filesystem>
#include <optional>

namespace sorvaline {

struct ScanOptions {
    int idleDays = 30;
    int worktreeStaleDays = 7;
    bool githubMergeCheck = true;

    static constexpr int idleDaysMin = 7, idleDaysMax = 365;
    static constexpr int worktreeStaleDaysMin = 1, worktreeStaleDaysMax = 90;

    // Clamps both day counts into their ranges.
    static ScanOptions make(int idleDays, int worktreeStaleDays, bool githubMergeCheck);
    static ScanOptions standard() { return {}; }

    struct AppDefaultsKey {
        static inline const QString idleDays = QStringLiteral("idleDays");
        static inline const QString worktreeStaleDays = QStringLiteral("worktreeStaleDays");
        static inline const QString githubMergeCheck = QStringLiteral("githubMergeCheck");
    };

    // Reads the product's settings domain; `domainFile` defaults to the platform's settings file.
    static ScanOptions loadFromAppDefaults(const std::optional<std::filesystem::path>& domainFile = std::nullopt);
    static ScanOptions fromAppDefaultsDomain(const std::optional<QJsonObject>& domain);

    bool operator==(const ScanOptions&) const = default;
};

enum class AppFlag { claudeAutoTidy, mcpCleanEnabled };

inline constexpr std::array<AppFlag, 2> allAppFlags = {AppFlag::claudeAutoTidy, AppFlag::mcpCleanEnabled};

QString rawValue(AppFlag flag);
std::optional<AppFlag> appFlagFromRaw(const QString& raw);

bool isAppFlagEnabled(AppFlag flag, const std::optional<std::filesystem::path>& domainFile = std::nullopt);
bool isAppFlagEnabledInDomain(const std::optional<QJsonObject>& domain, AppFlag flag);

} // namespace sorvaline
