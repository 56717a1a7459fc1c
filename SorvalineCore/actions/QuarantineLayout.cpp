/*
 * Fixes where quarantined files lie: a root in the home folder or at another volume's mount point,
 * then a day folder, then a folder named by the entry's id. Before a move, the root function picks
 * the root and validates it without creating it. For a recorded file, storedEntryFolder derives
 * the entry's folder from the path, and holdEntryFolder opens such a folder and proves its place
 * again from the open handle. Both recognise the root by device and inode, not by spelling.
 */
#include "actions/QuarantineLayout.h"

#include "actions/ManifestJson.h"
#include "model/ProductIdentity.h"
#include "platform/VolumeProbe.h"
#include "files/FilePaths.h"
#include "system/VolumeLocator.h"

#include "files/FileStatus.h"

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
        // The parent is resolved and not the location, so a link is placed by the volume it lies
        // on, not by that of its target.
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
        // Another volume gets a root of its own so that files can be renamed into it, which works
        // only within one volume. For /mnt/usb/a/b.txt on a volume mounted at /mnt/usb, the root
        // lies directly in /mnt/usb.
        if (!folderKey->sameVolume(*homeKey)) {
            auto mountPoint = VolumeLocator::volumeURL(*resolved);
            // The error is a variant, so visit wraps whichever alternative it holds into the root
            // error type.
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

// An existing root must be a real folder, not a link, owned by the effective user and writable. A
// missing one is accepted when its parent is a writable folder, where it can still be made.
std::expected<void, QuarantineError> validateQuarantineRoot(const std::filesystem::path& root)
{
    if (const auto status = statusOf(root, FollowLinks::no)) {
        // A root someone else made first (on a shared disk) could be rearranged under our entries.
        if (!status->isDirectory() || status->stat.st_uid != ::geteuid() || !permitsAccess(root, W_OK))
            return std::unexpected(rootUnavailable(root));
        return {};
    }
    const auto parent = deletingLastComponent(root);
    const auto parentStatus = statusOf(parent, FollowLinks::yes);
    if (!parentStatus || !parentStatus->isDirectory() || !permitsAccess(parent, W_OK))
        return std::unexpected(rootUnavailable(root));
    return {};
}

// The index keeps files of one name apart within an entry: "a.txt" becomes "0-a.txt" at index 0
// and "1-a.txt" at index 1.
std::string storedName(std::size_t index, const std::string& originalName)
{
    constexpr std::size_t nameLimit = 255; // NAME_MAX of every file system the quarantine lives on
    std::string name = std::to_string(index) + "-" + originalName;
    if (name.size() <= nameLimit)
        return name;
    // The byte at the cut is the first one dropped, and it exists because the name is longer than
    // the limit. If a two-byte character fills bytes 254 and 255, the cut steps back from 255 to
    // 254 and the whole character goes. An extension at the end is lost with the rest.
    std::size_t cut = nameLimit;
    // Never split a UTF-8 sequence: step back over continuation bytes to the start of the character.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    name.resize(cut);
    return name;
}

// The zone matters, since one instant can fall on different days in two zones. An invalid date
// gives "0000-00-00", which isDayFolderName still accepts.
QString dayFolderName(const QDateTime& date, const QTimeZone& zone)
{
    const QDate day = date.toTimeZone(zone).date();
    return QString::asprintf("%04d-%02d-%02d", day.isValid() ? day.year() : 0, day.isValid() ? day.month() : 0,
                             day.isValid() ? day.day() : 0);
}

// Tests the shape only, so "9999-99-99" passes. The range test admits ASCII digits alone, where
// QChar::isDigit would take those of other scripts too.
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
    const auto rootStatus = statusOf(root, FollowLinks::yes);
    if (!rootStatus)
        return std::nullopt;
    const auto parent = resolvedPath(deletingLastComponent(trimmedPath(stored)));
    if (!parent)
        return std::nullopt;
    auto parts = urlPathComponents(*parent);
    // Entry folder, day folder and at least one component for the root: this keeps the index below
    // in range and leaves something to compare after two are cut off.
    if (parts.size() < 3)
        return std::nullopt;
    if (QString::fromStdString(parts.back()) != ManifestJson::uuidString(entryID))
        return std::nullopt;
    if (!isDayFolderName(QString::fromStdString(parts[parts.size() - 2])))
        return std::nullopt;
    // Dropping the day and id folders leaves what must be the root: /q/day/id becomes /q.
    // Comparing device and inode lets a root reached through a link match as well.
    parts.resize(parts.size() - 2);
    const auto holder = statusOf(pathFromComponents(parts), FollowLinks::yes);
    if (!holder || holder->stat.st_dev != rootStatus->stat.st_dev || holder->stat.st_ino != rootStatus->stat.st_ino)
        return std::nullopt;
    return *parent;
}

std::optional<HeldFolder> holdEntryFolder(const std::filesystem::path& entryFolder, const std::filesystem::path& root)
{
    const auto rootStatus = statusOf(root, FollowLinks::yes);
    if (!rootStatus)
        return std::nullopt;
    // Opened first and checked afterwards: the parents are reached from the open folder, so the
    // folder proven to lie in the root is the very one returned, even if the path changes
    // meanwhile.
    auto entry = HeldFolder::openWithoutLinks(entryFolder);
    if (!entry)
        return std::nullopt;
    const auto day = entry->openParent();
    const auto holder = day ? day->openParent() : std::unexpected(day.error());
    if (!holder || !holder->isSameFolder(rootStatus->stat))
        return std::nullopt;
    return std::move(*entry);
}

void removeEmptyEntryFolder(const HeldFolder& entryFolder, const std::filesystem::path& entryFolderPath)
{
    // The entry folder goes first, because the day folder can be empty only once it is gone.
    // Results are ignored: a folder that still holds something stays, so the day folder remains
    // while other entries use it.
    const auto day = entryFolder.openParent();
    if (!day)
        return;
    (void)day->removeEmptyChild(lastComponent(entryFolderPath));
    if (const auto root = day->openParent())
        (void)root->removeEmptyChild(lastComponent(deletingLastComponent(entryFolderPath)));
}

} // namespace sorvaline::QuarantineLayout
