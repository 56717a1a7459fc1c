/*
 * Packs one location into a new zip through libzip. create() splits the location into parent and
 * name, opens the parent as the base folder and hands the name to Writer::add, which registers an
 * entry and calls itself for a folder's children. File contents are not read then: zip_close calls
 * readSource, which reopens each file from the base through openBeneath. The base descriptor must
 * therefore stay open until zip_close returns, and a failure on the way discards the whole
 * archive.
 */
#include "ZipTool.h"

#include "files/DirectoryStream.h"
#include "files/FileStatus.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace sorvaline::zip {

namespace {

// Where a file lies below the location's parent folder, reopened only when libzip reads it (at the
// close), one folder at a time and never through a link.
struct FileSource {
    int base = -1;                      // the location's parent folder, open for the whole run
    std::vector<std::string> folders;   // from base down to the file's folder
    std::string name;
    std::int64_t size = 0;
    time_t modified = 0;
    int fd = -1;
    zip_error_t error{};
};

// Returns a descriptor the caller must close, or -1 with errno set, which readSource copies into
// the libzip error.
int openBeneath(const FileSource& source)
{
    FileDescriptor current;
    int at = source.base;
    for (const auto& folder : source.folders) {
        // The next folder is opened before `current` is replaced, because `at` is the descriptor
        // that `current` owns.
        auto next = openFolderAt(at, folder.c_str(), FollowLinks::no);
        if (!next) {
            errno = next.error().error;
            return -1;
        }
        current = std::move(*next);
        at = current.get();
    }
    auto file = openFileAt(at, source.name.c_str(), O_RDONLY);
    if (!file) {
        errno = file.error().error;
        return -1;
    }
    // The empty name asks about the open descriptor itself, so the check holds for the very file
    // that will be read, even if the name was given to something else since add() saw it.
    const auto status = statusAt(file->get(), "");
    if (!status || !S_ISREG(status->stat.st_mode)) {
        errno = status ? EINVAL : status.error().error;
        return -1;
    }
    return file->release();
}

// libzip drives this through one command at a time; -1 means failure, with the reason kept in
// source->error until ZIP_SOURCE_ERROR fetches it.
zip_int64_t readSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* source = static_cast<FileSource*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source->fd = openBeneath(*source);
        if (source->fd < 0) {
            zip_error_set(&source->error, ZIP_ER_OPEN, errno);
            return -1;
        }
        return 0;
    case ZIP_SOURCE_READ: {
        for (;;) {
            // One read gives at most 1 MiB; a short count is fine, as libzip asks again until it
            // gets 0.
            const ssize_t got = ::read(source->fd, data, std::min<zip_uint64_t>(length, 1 << 20));
            if (got >= 0)
                return got;
            if (errno != EINTR) {
                zip_error_set(&source->error, ZIP_ER_READ, errno);
                return -1;
            }
        }
    }
    case ZIP_SOURCE_CLOSE:
        if (source->fd >= 0)
            ::close(source->fd);
        source->fd = -1;
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        // Only the time is marked valid. No size is promised, so the entry holds whatever the
        // reads return, even if the file grew or shrank after it was listed.
        st->mtime = source->modified;
        st->valid |= ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    // The last command for this source: the state allocated in add() ends here, along with a
    // descriptor still open.
    case ZIP_SOURCE_FREE:
        if (source->fd >= 0)
            ::close(source->fd);
        zip_error_fini(&source->error);
        delete source;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The -1 ends the variadic list and must stay last.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

class Writer {
public:
    Writer(zip_t* archive, int base) : archive_(archive), base_(base) {}

    // Adds the entry `entryName` for `name` in `folder` (reached from base through `folders`).
    bool add(int folder, const std::vector<std::string>& folders, const std::string& name,
             const std::string& entryName, const struct stat& st, std::string& error)
    {
        zip_int64_t index = -1;
        if (S_ISDIR(st.st_mode)) {
            index = zip_dir_add(archive_, entryName.c_str(), 0);
        } else if (S_ISLNK(st.st_mode)) {
            // st_size is only a hint, as some file systems report 0 for links, hence the spare 256
            // bytes. An 11-byte target gets a buffer of 267; a result that fills the buffer may
            // have been cut short and is refused below.
            std::vector<char> target(std::size_t(std::max<off_t>(st.st_size, 0)) + 256);
            const ssize_t length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
            if (length < 0 || std::size_t(length) >= target.size()) {
                error = "cannot read the link " + entryName;
                return false;
            }
            // Allocated with malloc because the last argument of zip_source_buffer makes libzip
            // release it with free(). The extra byte keeps the request above zero for an empty
            // target.
            void* copy = std::malloc(std::size_t(length) + 1);
            if (!copy) {
                error = "out of memory";
                return false;
            }
            std::memcpy(copy, target.data(), std::size_t(length));
            zip_source_t* source = zip_source_buffer(archive_, copy, zip_uint64_t(length), 1);
            if (!source) {
                std::free(copy);
                return fail(error);
            }
            // zip_file_add takes over the source only when it succeeds; after a failure it is
            // still ours to free. The copied target goes with the source either way.
            index = zip_file_add(archive_, entryName.c_str(), source, 0);
            if (index < 0)
                zip_source_free(source);
            else if (zip_set_file_compression(archive_, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0)
                return fail(error);
        } else if (S_ISREG(st.st_mode)) {
            // The state keeps its own copy of the folder names but only borrows the base
            // descriptor.
            auto* state = new FileSource{base_, folders, name, st.st_size, st.st_mtim.tv_sec, -1, {}};
            zip_error_init(&state->error);
            zip_source_t* source = zip_source_function(archive_, &readSource, state);
            if (!source) {
                // No source exists yet to send ZIP_SOURCE_FREE, so the state is deleted by hand.
                // Once the source exists, zip_source_free does that through readSource, and a
                // delete here as well would be a double one.
                zip_error_fini(&state->error);
                delete state;
                return fail(error);
            }
            index = zip_file_add(archive_, entryName.c_str(), source, 0);
            if (index < 0)
                zip_source_free(source);
        } else {
            // Sockets, pipes and devices end the whole run; they are not skipped.
            error = "unsupported file type: " + entryName;
            return false;
        }
        // A negative index from any branch above ends here, with the message taken from the
        // archive.
        if (index < 0 || !describe(zip_uint64_t(index), st))
            return fail(error);

        if (!S_ISDIR(st.st_mode))
            return true;
        // Opened without following links, so a folder swapped for a link since its status was read
        // is an error. The descriptor stays open while the children are added, one per level of
        // depth.
        auto opened = openFolderAt(folder, name.c_str(), FollowLinks::no);
        if (!opened) {
            error = "cannot open the folder " + entryName + ": " + opened.error().describe();
            return false;
        }
        auto names = listNames(opened->get());
        if (!names) {
            error = "cannot list the folder " + entryName + ": " + names.error().describe();
            return false;
        }
        // Sorting makes the entry order independent of the order in which the file system lists
        // names.
        std::sort(names->begin(), names->end());
        auto childFolders = folders;
        childFolders.push_back(name);
        for (const auto& child : *names) {
            auto status = statusAt(opened->get(), child.c_str(), FollowLinks::no);
            if (!status) {
                error = "cannot read " + entryName + child + ": " + status.error().describe();
                return false;
            }
            // Folder names end in "/", so a child's name is simply appended: "photos/" and the
            // folder "a" give "photos/a/", and a file "b" in it "photos/a/b".
            if (!add(opened->get(), childFolders, child, entryName + child + (S_ISDIR(status->stat.st_mode) ? "/" : ""),
                     status->stat, error))
                return false;
        }
        return true;
    }

private:
    bool describe(zip_uint64_t index, const struct stat& st)
    {
        // Unix tools look for the mode in the upper 16 bits: a regular file with mode 0100644
        // (0x81A4) gives 0x81A40000. The type bits go along, which is how a link is told from a
        // file on extraction.
        const zip_uint32_t attributes = zip_uint32_t(st.st_mode & 0xFFFF) << 16;
        if (zip_file_set_external_attributes(archive_, index, 0, ZIP_OPSYS_UNIX, attributes) != 0)
            return false;
        if (zip_file_set_mtime(archive_, index, st.st_mtim.tv_sec, 0) != 0)
            return false;
        const auto seconds = st.st_mtim.tv_sec;
        // The extra field holds a signed 32-bit time; a time outside that range is left to the
        // time set above.
        if (seconds < std::numeric_limits<std::int32_t>::min() || seconds > std::numeric_limits<std::int32_t>::max())
            return true;
        const auto value = std::uint32_t(std::int32_t(seconds));
        // The first byte is a flag saying that a modification time follows, then come its four
        // bytes, lowest first: 1000 seconds (0x3E8) gives 1, 0xE8, 3, 0, 0.
        const zip_uint8_t field[5] = {1, zip_uint8_t(value), zip_uint8_t(value >> 8), zip_uint8_t(value >> 16),
                                      zip_uint8_t(value >> 24)};
        return zip_file_extra_field_set(archive_, index, extendedTimestampID, ZIP_EXTRA_FIELD_NEW, field, sizeof field,
                                        ZIP_FL_LOCAL | ZIP_FL_CENTRAL)
            == 0;
    }

    bool fail(std::string& error)
    {
        error = zip_strerror(archive_);
        return false;
    }

    // Borrowed: create() closes or discards the archive.
    zip_t* archive_;
    int base_;
};

} // namespace

bool create(const std::string& location, const std::string& zipPath, std::string& error)
{
    std::string trimmed = location;
    // "/srv/data//" becomes "/srv/data", split into parent "/srv" and name "data". A lone "/" is
    // kept, which leaves the name empty and is refused below.
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const auto slash = trimmed.rfind('/');
    const std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    const std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : trimmed.substr(0, slash));
    if (name.empty() || name == "." || name == "..") {
        error = "not a location with a name: " + location;
        return false;
    }
    const auto parentSlash = parent.rfind('/');
    const std::string parentName = parent == "/" ? "" : parent.substr(parentSlash == std::string::npos ? 0 : parentSlash + 1);

    // Links may lead to the parent, but the location itself is looked at without following, so a
    // link is packed as a link.
    auto base = openFolderAt(AT_FDCWD, parent.c_str(), FollowLinks::yes);
    if (!base) {
        error = "cannot open " + parent + ": " + base.error().describe();
        return false;
    }
    auto status = statusAt(base->get(), name.c_str(), FollowLinks::no);
    if (!status) {
        error = "cannot read " + location + ": " + status.error().describe();
        return false;
    }

    int code = 0;
    // ZIP_EXCL makes an existing file at zipPath an error, so it is never added to or replaced.
    zip_t* archive = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!archive) {
        // Without an archive there is only the code, so a temporary error object turns it into
        // text.
        zip_error_t failure;
        zip_error_init_with_code(&failure, code);
        error = "cannot create " + zipPath + ": " + zip_error_strerror(&failure);
        zip_error_fini(&failure);
        return false;
    }
    Writer writer(archive, base->get());
    const bool isFolder = S_ISDIR(status->stat.st_mode);
    // A folder keeps its own name as the top; anything else is kept under its parent's name.
    std::string entryName = isFolder ? name + "/" : (parentName.empty() ? name : parentName + "/" + name);
    if (!writer.add(base->get(), {}, name, entryName, status->stat, error)) {
        zip_discard(archive);
        return false;
    }
    // The files are read and the zip is written here, so a file that vanished since add() shows up
    // now. After a failure the archive is still allocated, and its message must be taken before
    // the discard.
    if (zip_close(archive) != 0) {
        error = std::string("cannot write ") + zipPath + ": " + zip_strerror(archive);
        zip_discard(archive); // libzip wrote to a temporary file of its own: nothing is left at zipPath
        return false;
    }
    return true;
}

} // namespace sorvaline::zip
