#pragma once
// The file-system operations of the quarantine, held as six functions so a substitute can stand in for
// the disk, and the live implementation over the system's calls.
#include "files/HeldFolder.h"
#include "actions/QuarantineVolume.h"
#include "files/FileIdentity.h"
#include "system/PlatformLayout.h"

#include <QString>


#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>

namespace sorvaline {

// An item the file system acts on: its path and, when the caller holds it open, the folder that holds
// it, so that the rename or the walk happens in that very folder whatever became of the path since it
// was checked. A plain path converts to one and back, so substitutes may keep to paths.
struct ItemLocation {
    std::filesystem::path path;
    std::shared_ptr<const HeldFolder> folder;
    // What the item was when it was checked; a removal through `folder` refuses anything else (ESTALE).
    std::optional<FileIdentity> identity;

    ItemLocation(std::filesystem::path path, std::shared_ptr<const HeldFolder> folder = nullptr,
                 std::optional<FileIdentity> identity = std::nullopt)
        : path(std::move(path)), folder(std::move(folder)), identity(identity)
    {
    }
    operator const std::filesystem::path&() const { return path; }
};

struct QuarantineFileSystem {
    using Path = std::filesystem::path;

    // Whether both locations lie on one volume (one mount). A lookup failure is an error.
    std::function<std::expected<bool, SystemCallError>(const Path&, const Path&)> sameVolume;
    // The root folder of a volume; a location that cannot be examined counts as one.
    std::function<bool(const Path&)> isVolumeRoot;
    // One atomic rename that never replaces what is at the target.
    std::function<std::expected<void, SystemCallError>(const ItemLocation& source, const ItemLocation& target)> move;
    // The UUID and mount point of the volume holding the location's folder.
    std::function<std::optional<QuarantineVolume>(const Path&)> volume;
    // Where the volume with that UUID is mounted now.
    std::function<std::optional<Path>(const QString& uuid)> mountPoint;
    // Gives the owner access to the folders of a tree strictly inside `root` so that it can be deleted;
    // an item in a held folder is reached through that folder, which its holder has proven to lie there.
    std::function<void(const ItemLocation& item, const Path& root)> grantWrite;

    // Volumes are named through the by-uuid links of `layout`; the default is this machine's layout.
    static QuarantineFileSystem live();
    static QuarantineFileSystem live(const PlatformLayout& layout);
};

// The POSIX number an error carries; EIO for an error of another kind.
std::int32_t posixCode(const std::error_code& error);

// The item's parent lies strictly below the root (resolved, the item itself not), and the item's
// name is neither empty, "." nor "..".
bool isStrictlyInside(const std::filesystem::path& item, const std::filesystem::path& root);

} // namespace sorvaline
