#include "actions/QuarantineLayout.h"

#include "actions/ManifestJson.h"
#include "model/ProductIdentity.h"
#include "platform/VolumeProbe.h"
#include "files/FilePaths.h"
#include "system/VolumeLocator.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvaline::QuarantineLayout {

namespace {

QuarantineError rootUnavailable(const std::filesystem::path& path)
{
    return QuarantineError{QuarantineError::Kind::rootUnavailable, QString::fromStdString(path.native())};
}

} // namespace

QString rootFolderName()
{
    return ProductIdentity::quarantineFolderName;
}

QuarantineRootFunction makeQuarantineRoot(const std::filesystem::path& home)
{
    return [home = trimmedPath(home)](const std::filesystem::path& location)
               -> std::expected<std::filesystem::path, QuarantineRootError> {
        const auto trimmed = trimmedPath(location);
        const auto base = trimmed.native() == "/" ? trimmed : deletingLastComponent(trimmed);
        const auto resolved = resolvedPath(base);
        if (!resolved)
            return std::unexpected(QuarantineRootError(rootUnavailable(location)));
        const auto folderKey = VolumeProbe::volumeKey(*resolved);
        if (!folderKey)
            return std::unexpected(QuarantineRootError(folderKey.error()));
        const auto homeKey = VolumeProbe::volumeKey(home);
        if (!homeKey)
            return std::unexpected(QuarantineRootError(homeKey.error()));
        std::filesystem::path volumeBase = home;
        if (!folderKey->sameVolume(*homeKey)) {
            auto mountPoint = VolumeLocator::volumeURL(*resolved);
            if (!mountPoint)
                return std::unexpected(std::visit([](const auto& e) { return QuarantineRootError(e); }, mountPoint.error()));
            volumeBase = *mountPoint;
        }
        const auto root = volumeBase / rootFolderName().toStdString();
        if (auto valid = validateQuarantineRoot(root); !valid)
            return std::unexpected(QuarantineRootError(valid.error()));
        return root;
    };
}

std::expected<void, QuarantineError> validateQuarantineRoot(const std::filesystem::path& root)
{
    struct stat st {};
    if (::lstat(root.c_str(), &st) == 0) {
        // A root someone else made first (on a shared disk) could be rearranged under our entries.
        if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || ::access(root.c_str(), W_OK) != 0)
            return std::unexpected(rootUnavailable(root));
        return {};
    }
    const auto parent = deletingLastComponent(root);
    struct stat parentStatus {};
    if (::stat(parent.c_str(), &parentStatus) != 0 || !S_ISDIR(parentStatus.st_mode)
        || ::access(parent.c_str(), W_OK) != 0)
        return std::unexpected(rootUnavailable(root));
    return {};
}

std::string storedName(std::size_t index, const std::string& originalName)
{
    constexpr std::size_t nameLimit = 255; // NAME_MAX of every file system the quarantine lives on
    std::string name = std::to_string(index) + "-" + originalName;
    if (name.size() <= nameLimit)
        return name;
    std::size_t cut = nameLimit;
    // Never split a UTF-8 sequence: step back over continuation bytes to the start of the character.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    name.resize(cut);
    return name;
}

QString dayFolderName(const QDateTime& date, const QTimeZone& zone)
{
    const QDate day = date.toTimeZone(zone).date();
    return QString::asprintf("%04d-%02d-%02d", day.isValid() ? day.year() : 0, day.isValid() ? day.month() : 0,
                             day.isValid() ? day.day() : 0);
}

bool isDayFolderName(const QString& name)
{
    if (name.size() != 10)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (i == 4 || i == 7) {
            if (c != u'-')
                return false;
        } else if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

std::optional<std::filesystem::path> storedEntryFolder(const std::filesystem::path& stored, const QUuid& entryID,
                                                       const std::filesystem::path& root)
{
    const auto name = lastComponent(stored);
    if (name.empty() || name == "." || name == ".." || name == "/")
        return std::nullopt;
    struct stat rootStatus {};
    if (::stat(root.c_str(), &rootStatus) != 0)
        return std::nullopt;
    const auto parent = resolvedPath(deletingLastComponent(trimmedPath(stored)));
    if (!parent)
        return std::nullopt;
    auto parts = urlPathComponents(*parent);
    if (parts.size() < 3)
        return std::nullopt;
    if (QString::fromStdString(parts.back()) != ManifestJson::uuidString(entryID))
        return std::nullopt;
    if (!isDayFolderName(QString::fromStdString(parts[parts.size() - 2])))
        return std::nullopt;
    parts.resize(parts.size() - 2);
    struct stat holder {};
    if (::stat(pathFromComponents(parts).c_str(), &holder) != 0)
        return std::nullopt;
    if (holder.st_dev != rootStatus.st_dev || holder.st_ino != rootStatus.st_ino)
        return std::nullopt;
    return *parent;
}

std::optional<HeldFolder> holdEntryFolder(const std::filesystem::path& entryFolder, const std::filesystem::path& root)
{
    struct stat rootStatus {};
    if (::stat(root.c_str(), &rootStatus) != 0)
        return std::nullopt;
    auto entry = HeldFolder::openWithoutLinks(entryFolder);
    if (!entry)
        return std::nullopt;
    const auto day = entry->openParent();
    const auto holder = day ? day->openParent() : std::unexpected(day.error());
    if (!holder || holder->device() != rootStatus.st_dev || holder->inode() != rootStatus.st_ino)
        return std::nullopt;
    return std::move(*entry);
}

void removeEmptyEntryFolder(const HeldFolder& entryFolder, const std::filesystem::path& entryFolderPath)
{
    const auto day = entryFolder.openParent();
    if (!day)
        return;
    ::unlinkat(day->fd(), lastComponent(entryFolderPath).c_str(), AT_REMOVEDIR);
    if (const auto root = day->openParent())
        ::unlinkat(root->fd(), lastComponent(deletingLastComponent(entryFolderPath)).c_str(), AT_REMOVEDIR);
}

} // namespace sorvaline::QuarantineLayout
