#pragma once
// The per-version cache and log folders of JetBrains IDEs and Android Studio, as items of the editors
// source; folders of a version older than the newest on disk say so.
#include "model/ScanResult.h"
#include "rules/RuleEntry.h"
#include "scan/ScanContext.h"
#include "sources/JetBrainsProduct.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace sorvaline {

// A folder named by a product prefix and a dotted version, such as IntelliJIdea2024.1.
struct JetBrainsFolder {
    QString name;
    QString product;
    QString version;
    bool operator==(const JetBrainsFolder&) const = default;
};

namespace JetBrainsScan {

struct Root {
    QString path; // relative to a macOS home folder
    JetBrainsProduct::Family family = JetBrainsProduct::Family::jetBrains;
    bool isLog = false;
};

struct Found {
    JetBrainsFolder folder;
    JetBrainsProduct product;
    Root root;
};

struct Discovery {
    std::vector<Found> found; // by root, then by name
    bool failed = false;      // a root exists but could not be listed
};

const std::vector<Root>& roots();
// The products' process fragments, each once, ascending.
const QStringList& processSignatures();

// Each dotted part as a number; an unreadable part counts 0.
std::vector<std::int64_t> versionComponents(const QString& version);
// Compared part by part, missing parts counting 0.
bool isNewer(const QString& a, const QString& b);
// The prefix (leading ASCII letters) and version of a folder name, or none when it has no such shape.
std::optional<JetBrainsFolder> splitFolderName(const QString& name);

Discovery discover(const ScanContext& context);
std::map<QString, QString> newestVersions(const std::vector<Found>& found);
std::map<QString, std::vector<Found>> groupByProduct(const std::vector<Found>& found);
RuleEntry ruleEntry(const Found& found, const std::optional<QString>& newestVersion, const PlatformLayout& layout,
                    const std::filesystem::path& home);

ScanResult scan(const ScanContext& context);

} // namespace JetBrainsScan

} // namespace sorvaline
