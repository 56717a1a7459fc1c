/*
 * Unpacks a zip in three passes. The first turns the entries into Entry records through
 * describeEntry, so that a refused name or type stops the run before the destination is touched.
 * The second creates folders, files and links in archive order, reaching each parent from the
 * destination with openFolders, which does not follow links. The last sets the folders' modes and
 * times, once nothing more is written into them. An error ends the run and leaves in place what
 * was already extracted.
 */
#include "ZipTool.h"

#include "files/FileStatus.h"
#include "files/FolderWithoutLinks.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sorvaline::zip {

namespace {

// The longest link target accepted, in bytes; writeLink reads one byte more to notice a longer
// one.
constexpr std::size_t maxLinkTarget = 4096;

struct Entry {
    zip_uint64_t index = 0;
    std::vector<std::string> components; // safe, non-empty pieces below the destination
    mode_t type = 0;                     // S_IFDIR, S_IFREG or S_IFLNK
    mode_t permissions = 0;
    timespec modified{};
};

// Names split at "/", "." and empty pieces dropped; none when a piece is ".." or nothing is left.
bool splitName(const std::string& name, std::vector<std::string>& pieces)
{
    if (name.empty() || name.front() == '/')
        return false;
    std::size_t start = 0;
    // `<=` lets a trailing slash give one last empty piece, which is dropped: "a//./b/" yields "a"
    // and "b".
    while (start <= name.size()) {
        const auto end = std::min(name.find('/', start), name.size());
        const std::string piece = name.substr(start, end - start);
        if (piece == "..")
            return false;
        if (!piece.empty() && piece != ".")
            pieces.push_back(piece);
        start = end + 1;
    }
    return !pieces.empty();
}

// Takes the extended timestamp from the central directory, then from the local header, then
// libzip's own time for the entry.
timespec modificationTime(zip_t* archive, zip_uint64_t index)
{
    for (const zip_flags_t where : {zip_flags_t(ZIP_FL_CENTRAL), zip_flags_t(ZIP_FL_LOCAL)}) {
        zip_uint16_t length = 0;
        const zip_uint8_t* field = zip_file_extra_field_get_by_id(archive, index, extendedTimestampID, 0, &length, where);
        // The length is checked before the bytes are read: one flag byte, whose lowest bit
        // announces a modification time, and four bytes of time.
        if (field && length >= 5 && (field[0] & 1)) {
            const std::uint32_t value = std::uint32_t(field[1]) | std::uint32_t(field[2]) << 8
                | std::uint32_t(field[3]) << 16 | std::uint32_t(field[4]) << 24;
            // Going through int32 keeps the sign, so 0xFFFFFFFF is -1, one second before 1970.
            return timespec{time_t(std::int32_t(value)), 0};
        }
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, index, 0, &st) == 0 && (st.valid & ZIP_STAT_MTIME))
        return timespec{st.mtime, 0};
    // UTIME_OMIT tells futimens and utimensat to leave the time as it is.
    return timespec{0, UTIME_OMIT};
}

bool describeEntry(zip_t* archive, zip_uint64_t index, Entry& entry, std::string& error)
{
    // The raw bytes of the name, without conversion to another character set.
    const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    if (!raw) {
        error = zip_strerror(archive);
        return false;
    }
    const std::string name(raw);
    if (!splitName(name, entry.components)) {
        error = "refused entry name: " + name;
        return false;
    }
    const bool slash = name.back() == '/';
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) {
        error = zip_strerror(archive);
        return false;
    }
    // The Unix mode sits in the upper half: 0x81A40000 gives 0100644, a regular file with mode
    // 0644. For other systems those bits mean something else, so the mode counts as 0.
    const mode_t mode = system == ZIP_OPSYS_UNIX ? mode_t(attributes >> 16) : 0;
    const mode_t type = mode & S_IFMT;
    // Without type bits the trailing slash decides between folder and file. With them, a folder
    // may lack the slash, but a file or link whose name ends in one contradicts itself and is
    // refused, as are devices, pipes and sockets.
    if (type == 0) {
        entry.type = slash ? S_IFDIR : S_IFREG;
        entry.permissions = slash ? 0755 : 0644;
    } else if (type == S_IFDIR || ((type == S_IFREG || type == S_IFLNK) && !slash)) {
        // The mask keeps the sticky bit and the nine permission bits: 04755 becomes 0755.
        entry.type = type;
        // Set-id bits are never given to what an archive brings in.
        entry.permissions = mode & 01777;
    } else {
        error = "refused entry type: " + name;
        return false;
    }
    entry.index = index;
    entry.modified = modificationTime(archive, index);
    return true;
}

// Opens (creating when missing) the folders of `pieces` below `destination`, never through a link.
bool openFolders(int destination, const std::vector<std::string>& pieces, std::size_t count, FileDescriptor& held,
                 std::string& error)
{
    int at = destination;
    for (std::size_t i = 0; i < count; ++i) {
        // EEXIST is no failure here; whether what exists is a real folder is settled by the open
        // that follows.
        if (const auto made = makeFolderAt(at, pieces[i].c_str(), 0755); !made && made.error().error != EEXIST) {
            error = "cannot create the folder " + pieces[i] + ": " + std::strerror(made.error().error);
            return false;
        }
        // Opened before `held` is replaced, since `at` may be the descriptor that `held` owns.
        auto next = openFolderAt(at, pieces[i].c_str(), FollowLinks::no);
        if (!next) {
            error = "refused entry beneath " + pieces[i] + ": " + next.error().describe();
            return false;
        }
        held = std::move(*next);
        at = held.get();
    }
    // With no pieces the parent is the destination itself; a duplicate lets `held` own a
    // descriptor without taking the caller's.
    if (count == 0)
        held = FileDescriptor(::fcntl(destination, F_DUPFD_CLOEXEC, 0));
    return held.isOpen();
}

bool writeFile(zip_t* archive, const Entry& entry, int folder, std::string& error)
{
    const std::string& name = entry.components.back();
    // O_EXCL refuses an existing name, a link included. The file stays private to the owner until
    // its contents are complete.
    auto created = openFileAt(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (!created) {
        error = "cannot create " + name + ": " + std::strerror(created.error().error);
        return false;
    }
    FileDescriptor out = std::move(*created);
    zip_file_t* in = zip_fopen_index(archive, entry.index, 0);
    if (!in) {
        error = zip_strerror(archive);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (;;) {
        const zip_int64_t got = zip_fread(in, buffer.data(), buffer.size());
        if (got < 0) {
            error = zip_file_strerror(in);
            ok = false;
            break;
        }
        if (got == 0)
            break;
        // write may take less than asked: if 40000 of 65536 bytes go out, the next round sends the
        // remaining 25536.
        for (zip_int64_t written = 0; written < got;) {
            const ssize_t n = ::write(out.get(), buffer.data() + written, std::size_t(got - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error = "cannot write " + name + ": " + std::strerror(errno);
                ok = false;
                break;
            }
            written += n;
        }
        if (!ok)
            break;
    }
    zip_fclose(in);
    if (!ok)
        return false;
    // Done after the last write, which would otherwise move the modification time. The first
    // element is the access time, left alone. fchmod sets the mode exactly, whatever the umask,
    // and a read-only mode does not matter to a descriptor already open.
    const timespec times[2] = {{0, UTIME_OMIT}, entry.modified};
    if (::fchmod(out.get(), entry.permissions) != 0 || ::futimens(out.get(), times) != 0) {
        error = "cannot set the mode or time of " + name + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool writeLink(zip_t* archive, const Entry& entry, int folder, std::string& error)
{
    const std::string& name = entry.components.back();
    zip_file_t* in = zip_fopen_index(archive, entry.index, 0);
    if (!in) {
        error = zip_strerror(archive);
        return false;
    }
    // One byte above the limit: a target of 4096 bytes passes, while a longer one fills all 4097
    // and is refused.
    std::string target(maxLinkTarget + 1, '\0');
    zip_int64_t total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(in, target.data() + total, zip_uint64_t(target.size() - std::size_t(total)));
        if (got <= 0) {
            if (got < 0)
                total = -1;
            break;
        }
        total += got;
        if (std::size_t(total) == target.size())
            break;
    }
    zip_fclose(in);
    // Refuses a failed read (-1), an empty target, one that is too long, and one with a zero byte,
    // at which symlinkat would cut it short.
    if (total <= 0 || std::size_t(total) > maxLinkTarget || std::memchr(target.data(), '\0', std::size_t(total))) {
        error = "refused link " + name;
        return false;
    }
    target.resize(std::size_t(total));
    // The target is stored as it stands, wherever it points; later entries do not pass through the
    // link because openFolders refuses it. An existing name makes this call fail.
    if (::symlinkat(target.c_str(), folder, name.c_str()) != 0) {
        error = "cannot create the link " + name + ": " + std::strerror(errno);
        return false;
    }
    // Sets the time of the link itself, not of its target; a failure here does not stop the
    // extraction.
    const timespec times[2] = {{0, UTIME_OMIT}, entry.modified};
    ::utimensat(folder, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return true;
}

} // namespace

bool extract(const std::string& zipPath, const std::string& destination, std::string& error)
{
    int code = 0;
    zip_t* archive = zip_open(zipPath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        zip_error_t failure;
        zip_error_init_with_code(&failure, code);
        error = "cannot open " + zipPath + ": " + zip_error_strerror(&failure);
        zip_error_fini(&failure);
        return false;
    }
    // Releases the archive on every return from here on; it was opened read-only, so there are no
    // changes to lose.
    struct Closer {
        zip_t* archive;
        ~Closer() { zip_discard(archive); }
    } closer{archive};

    // Every name and type is judged before anything is written.
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::vector<Entry> entries;
    for (zip_int64_t i = 0; i < count; ++i) {
        Entry entry;
        if (!describeEntry(archive, zip_uint64_t(i), entry, error))
            return false;
        entries.push_back(std::move(entry));
    }

    // The emptiness test comes first because front() needs a character.
    auto opened = !destination.empty() && destination.front() == '/'
        ? openFolderWithoutLinks(destination)
        : openFolderAt(AT_FDCWD, destination.c_str(), FollowLinks::no);
    if (!opened) {
        error = "cannot open " + destination + ": " + opened.error().describe();
        return false;
    }
    const int root = opened->get();

    // These point into `entries`, which must not grow or be reordered from here on.
    std::vector<const Entry*> folders;
    for (const auto& entry : entries) {
        const auto& pieces = entry.components;
        FileDescriptor parent;
        // Opens all but the last piece: for "a/b/c.txt" the folders a and b, made if no entry
        // created them before. splitName leaves at least one piece, so the subtraction cannot
        // wrap.
        if (!openFolders(root, pieces, pieces.size() - 1, parent, error))
            return false;
        const std::string& name = pieces.back();
        if (entry.type == S_IFDIR) {
            // 0700 for now, so that contents can be written even if the stored mode is 0500. A
            // folder that already exists is accepted, as when an entry beneath it came first;
            // anything else of that name is an error.
            if (const auto made = makeFolderAt(parent.get(), name.c_str(), 0700); !made) {
                const int failure = made.error().error;
                auto existing = statusAt(parent.get(), name.c_str(), FollowLinks::no);
                if (failure != EEXIST || !existing || !existing->isDirectory()) {
                    error = "cannot create the folder " + name;
                    return false;
                }
            }
            folders.push_back(&entry);
        } else if (entry.type == S_IFLNK) {
            if (!writeLink(archive, entry, parent.get(), error))
                return false;
        } else if (!writeFile(archive, entry, parent.get(), error)) {
            return false;
        }
    }

    // Folder modes and times last, deepest first, so that writing their contents changes neither.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const Entry* a, const Entry* b) { return a->components.size() > b->components.size(); });
    // "a/b" is finished before "a": if "a" got a mode without search rights first, "a/b" could no
    // longer be reached.
    for (const Entry* entry : folders) {
        FileDescriptor folder;
        if (!openFolders(root, entry->components, entry->components.size(), folder, error))
            return false;
        const timespec times[2] = {{0, UTIME_OMIT}, entry->modified};
        if (::fchmod(folder.get(), entry->permissions) != 0 || ::futimens(folder.get(), times) != 0) {
            error = "cannot set the mode or time of " + entry->components.back() + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

} // namespace sorvaline::zip
