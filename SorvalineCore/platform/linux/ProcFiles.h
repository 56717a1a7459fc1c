#pragma once
// Reading a process's entries under /proc: its files, its links and the numbered folders (processes,
// threads, descriptors), with a read's outcome kept apart from the process going away.
#include <sys/types.h>

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvaline::proc {

// gone: the process or entry went away; refused: the kernel does not let us inspect the process;
// failed: anything else.
enum class Read { ok, gone, refused, failed };

struct Text {
    Read state = Read::ok;
    std::string bytes;
};

Read stateOf(int error);
// The worse of two outcomes: a failure outweighs a refusal.
void note(Read& worst, Read state);

// procfs files report no size, so they are read to their end.
Text readFile(const std::filesystem::path& path);
Text readAll(int fd);
// Read in pieces of `chunk` bytes, up to the end or until `enough` says the text read so far suffices.
Text readUntil(int fd, std::size_t chunk, const std::function<bool(const std::string&)>& enough);
Text readLink(const std::filesystem::path& path);
// The same for an entry of an open folder (a thread's fd or fdinfo folder), which spares the kernel
// walking /proc's path again for each entry.
Text readFileAt(int folder, const char* name);
// A proc text read only as far as the whole line of its "Key:" field (to its end where there is none):
// most of these texts are made whole on the first read, and the read that finds their end is spared.
Text readToField(int folder, const char* name, std::string_view key);
Text readLinkAt(int folder, const char* name);

// The entries of a folder whose names are whole positive numbers (/proc, task, fd), in order.
std::optional<std::vector<std::int32_t>> numberedEntries(const std::filesystem::path& folder, Read& state);

// A process as a listing of /proc shows it: its id, and the inode its folder is listed with where the
// listing is a proc file system's own (0 elsewhere, as in a folder of links). The kernel gives a process's
// folder an inode of its own, numbered from a counter of the whole machine that does not come round
// while a question lasts, and drops that folder as it reaps the process (recent kernels before the
// id is free again; before, within the same reaping): the same inode listed again is the same process. A
// folder the kernel had to make again is listed with a new inode, which tells nothing either way.
struct ListedProcess {
    std::int32_t pid = 0;
    std::uint64_t inode = 0;
};
std::optional<std::vector<ListedProcess>> listedProcesses(const std::filesystem::path& procRoot, Read& state);

std::filesystem::path processFolder(const std::filesystem::path& procRoot, std::int32_t pid);
bool processExists(const std::filesystem::path& folder);

// Where the value of a "Key:" field of a proc text such as status or fdinfo starts, past its blanks;
// null when there is no such field.
const char* fieldValue(const std::string& text, std::string_view key);

// The number after a "Key:" field.
template <typename Number>
std::optional<Number> fieldNumber(const std::string& text, std::string_view key)
{
    const char* p = fieldValue(text, key);
    Number number {};
    if (!p || std::from_chars(p, text.data() + text.size(), number).ec != std::errc())
        return std::nullopt;
    return number;
}

// Every number after a "Key:" field, such as status's "Uid:" and "Gid:" (real, effective, saved, file
// system).
std::vector<std::uint64_t> fieldNumbers(const std::string& text, std::string_view key);

// The real user id from the status file.
std::optional<uid_t> realUser(const std::filesystem::path& folder, Read& state);

// A process's stat line: its command name, which may hold blanks and parentheses of its own (it lies
// between the first "(" and the last ")"), and the fields after it.
struct ProcessStat {
    std::string command;
    std::vector<std::string> fields; // from the third on, the state
    // A field by its number in proc(5), counted from 1 (the process id).
    template <typename Number>
    std::optional<Number> number(std::size_t field) const
    {
        Number value {};
        if (field < 3 || field - 3 >= fields.size())
            return std::nullopt;
        const std::string& text = fields[field - 3];
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return value;
    }
};
std::optional<ProcessStat> parseStat(std::string_view text);
std::optional<ProcessStat> readStat(const std::filesystem::path& processDir);
// A zombie whose threads have all ended: it holds nothing. Anyone may read a process's stat.
bool endedWhole(const std::filesystem::path& processDir);
// Whether the process has one thread: the kernel counts its threads in its task folder's links.
bool singleThreaded(const std::filesystem::path& processDir);
bool singleThreaded(int processFolder);

// The kernel marks a file that was removed while open.
inline constexpr std::string_view deletedMark = " (deleted)";
std::string withoutDeletedMark(std::string path);

// A file by its device and inode.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
};

// One file-backed line of a maps file: the name in each reading it may have, and the device and inode
// the kernel gives for it. maps writes a line feed in a name as "\012" and marks a removed file as the
// links do, with nothing to tell either from a name that holds those characters itself: every reading
// that can be the file is kept.
struct MappedFile {
    std::vector<std::string> forms;
    std::optional<Identity> identity;
    bool removed = false; // named with the kernel's removal mark
};
std::vector<MappedFile> mappedFiles(const std::string& maps);

std::string normalizedPath(const std::filesystem::path& path);
// On normalized absolute paths, by whole components.
bool isAtOrBelow(const std::string& path, const std::string& root);

} // namespace sorvaline::proc
