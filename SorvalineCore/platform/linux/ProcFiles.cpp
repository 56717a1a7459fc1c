/*
 * Reads entries under /proc with plain system calls and turns their text into numbers, paths and
 * file identities. The file and link readers return an outcome made from errno beside the bytes,
 * so a caller can tell a process that ended from one it may not inspect. Path versions pass
 * AT_FDCWD to the folder versions, and file reading ends in one shared loop. The parsers work on
 * text already read; the maps parser alone also looks at the disk, to settle an ambiguous removal
 * mark. No state is kept between calls.
 */
#include "platform/linux/ProcFiles.h"

#include "files/DirectoryStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <set>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace sorvaline::proc {

// Pass errno before another call can change it. An entry already removed gives ENOENT and a
// process that ends while its file is open gives ESRCH, so both count as gone.
Read stateOf(int error)
{
    if (error == ENOENT || error == ESRCH)
        return Read::gone;
    if (error == EACCES || error == EPERM)
        return Read::refused;
    return Read::failed;
}

void note(Read& worst, Read state)
{
    // Ok and gone leave `worst` as it is, so an entry that vanishes during a scan does not spoil
    // the scan's outcome. Refused then failed ends as failed; failed then refused stays failed.
    if (state == Read::failed || (state == Read::refused && worst != Read::failed))
        worst = state;
}

Text readFile(const std::filesystem::path& path)
{
    return readFileAt(AT_FDCWD, path.c_str());
}

Text readFileAt(int folder, const char* name)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {stateOf(errno), {}};
    Text text = readAll(fd);
    ::close(fd);
    return text;
}

Text readToField(int folder, const char* name, std::string_view key)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {stateOf(errno), {}};
    // The test sees all the text read so far, so a key or value split between two pieces is found
    // once the rest arrives. The line feed is required because a value cut at the end of a piece
    // would pass for a shorter one, 1000 for 10.
    Text text = readUntil(fd, 4096, [&](const std::string& read) {
        const char* value = fieldValue(read, key);
        return value && std::memchr(value, '\n', static_cast<std::size_t>(read.data() + read.size() - value));
    });
    ::close(fd);
    return text;
}

Text readAll(int fd)
{
    return readUntil(fd, 16384, [](const std::string&) { return false; });
}

Text readUntil(int fd, std::size_t chunk, const std::function<bool(const std::string&)>& enough)
{
    Text text;
    std::string buffer(chunk, '\0');
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            text.bytes.append(buffer.data(), static_cast<std::size_t>(n));
            if (enough(text.bytes))
                break;
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            // An error drops the bytes gathered before it, so half a text is never returned as if
            // it were whole. An interrupted read is simply repeated.
            return {stateOf(errno), {}};
        }
    }
    return text;
}

Text readLink(const std::filesystem::path& path)
{
    return readLinkAt(AT_FDCWD, path.c_str());
}

Text readLinkAt(int folder, const char* name)
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(folder, name, buffer.data(), buffer.size());
        if (n < 0)
            return {stateOf(errno), {}};
        // readlinkat cuts a long target without reporting it, so a count that fills the buffer may
        // be a cut one. A target of exactly 256 bytes is read again with 512.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return {Read::ok, std::move(buffer)};
        }
        buffer.resize(buffer.size() * 2);
    }
}

// `state` is written on both outcomes, replacing what the caller had there; to add up several
// outcomes, pass a fresh variable and hand it to note().
std::optional<std::vector<std::int32_t>> numberedEntries(const std::filesystem::path& folder, Read& state)
{
    const auto names = listNames(folder, FollowLinks::yes);
    if (!names) {
        state = stateOf(names.error().error);
        return std::nullopt;
    }
    std::vector<std::int32_t> numbers;
    for (const auto& name : *names) {
        std::int32_t number = 0;
        const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), number);
        // The number has to take up the whole name: "12" passes, while "self", "12a", "-1" and a
        // value too big for 32 bits are left out.
        if (ec == std::errc() && end == name.data() + name.size() && number >= 0)
            numbers.push_back(number);
    }
    std::ranges::sort(numbers);
    state = Read::ok;
    return numbers;
}

std::optional<std::vector<ListedProcess>> listedProcesses(const std::filesystem::path& procRoot, Read& state)
{
    const FileDescriptor folder(::open(procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct statfs kind {};
    if (!folder || ::fstatfs(folder.get(), &kind) != 0) {
        state = stateOf(errno);
        return std::nullopt;
    }
    // Other file systems number their inodes by their own rules, so theirs say nothing about a
    // process and are replaced by 0 below.
    const bool proc = kind.f_type == PROC_SUPER_MAGIC;
    std::vector<ListedProcess> listed;
    DirectoryStream entries(folder.get());
    for (;;) {
        const auto entry = entries.next();
        if (!entry) {
            state = stateOf(entry.error().error);
            // A listing that breaks off is thrown away whole, since a partial one would make
            // running processes look ended.
            return std::nullopt;
        }
        if (!*entry)
            break;
        const std::string_view name = (*entry)->name;
        std::int32_t number = 0;
        const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), number);
        if (ec == std::errc() && end == name.data() + name.size() && number >= 0)
            listed.push_back({number, proc && (*entry)->type == DT_DIR ? (*entry)->inode : 0});
    }
    std::ranges::sort(listed, {}, &ListedProcess::pid);
    state = Read::ok;
    return listed;
}

std::filesystem::path processFolder(const std::filesystem::path& procRoot, std::int32_t pid)
{
    return procRoot / std::to_string(pid);
}

bool processExists(const std::filesystem::path& folder)
{
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0;
}

const char* fieldValue(const std::string& text, std::string_view key)
{
    // The key must open a line. Searching status for a bare "Pid:" could stop inside "PPid:" or
    // "TracerPid:", hence the line feed in front, which is stepped over when the value's start is
    // worked out.
    const auto at = text.starts_with(key) ? 0 : text.find("\n" + std::string(key));
    if (at == std::string::npos)
        return nullptr;
    const char* p = text.data() + at + (at == 0 ? 0 : 1) + key.size();
    const char* end = text.data() + text.size();
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    return p;
}

std::vector<std::uint64_t> fieldNumbers(const std::string& text, std::string_view key)
{
    std::vector<std::uint64_t> numbers;
    const char* end = text.data() + text.size();
    // "Uid:\t1000\t1000\t0\t1000\n" gives four numbers; the parse then meets the line feed and
    // fails, which ends the loop. Stopping there keeps the next line's numbers out.
    for (const char* p = fieldValue(text, key); p;) {
        std::uint64_t number = 0;
        const auto [next, error] = std::from_chars(p, end, number);
        if (error != std::errc())
            break;
        numbers.push_back(number);
        p = next;
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
    }
    return numbers;
}

std::optional<uid_t> realUser(const std::filesystem::path& folder, Read& state)
{
    const Text status = readToField(AT_FDCWD, (folder / "status").c_str(), "Uid:");
    // A status text that was read but holds no usable "Uid:" number gives no user although `state`
    // is ok, so callers need to check the result too.
    state = status.state;
    if (status.state != Read::ok)
        return std::nullopt;
    return fieldNumber<uid_t>(status.bytes, "Uid:");
}

std::optional<ProcessStat> parseStat(std::string_view text)
{
    const std::size_t open = text.find('(');
    // The last ")" is used because the command may hold one: "42 (a) b) S 1" gives the command "a)
    // b" and the fields "S" and "1".
    const std::size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    ProcessStat stat;
    stat.command = std::string(text.substr(open + 1, close - open - 1));
    std::string_view rest = text.substr(close + 1);
    for (;;) {
        const std::size_t start = rest.find_first_not_of(" \n");
        if (start == std::string_view::npos)
            break;
        rest = rest.substr(start);
        // The last field may have no separator after it; the minimum turns npos into the remaining
        // length.
        const std::size_t end = std::min(rest.size(), rest.find_first_of(" \n"));
        stat.fields.emplace_back(rest.substr(0, end));
        rest = rest.substr(end);
    }
    return stat;
}

std::optional<ProcessStat> readStat(const std::filesystem::path& processDir)
{
    const Text stat = readFile(processDir / "stat");
    return stat.state == Read::ok ? parseStat(stat.bytes) : std::nullopt;
}

bool endedWhole(const std::filesystem::path& processDir)
{
    const auto stat = readStat(processDir);
    // A main thread that has exited shows "Z" while its other threads still run and hold files.
    // Field 20 is the thread count, so 1 means that just the zombie is left. An unreadable stat
    // gives false.
    return stat && !stat->fields.empty() && stat->fields.front() == "Z" && stat->number<int>(20) == 1;
}

namespace {

bool oneTaskIn(int at, const char* tasksFolder)
{
    struct stat tasks {};
    // A folder starts with two links and the kernel adds one for each thread, so three means a
    // single thread. A failed call gives false, the same answer as for several threads.
    return ::fstatat(at, tasksFolder, &tasks, 0) == 0 && tasks.st_nlink == 3;
}

} // namespace

bool singleThreaded(const std::filesystem::path& processDir)
{
    return oneTaskIn(AT_FDCWD, (processDir / "task").c_str());
}

bool singleThreaded(int processFolder)
{
    return oneTaskIn(processFolder, "task");
}

std::string withoutDeletedMark(std::string path)
{
    if (path.ends_with(deletedMark))
        path.resize(path.size() - deletedMark.size());
    return path;
}

namespace {

std::vector<std::string> mappedPathForms(const std::string& text)
{
    std::vector<std::string> forms;
    const auto add = [&](std::string path) {
        struct stat st {};
        // With a file really named "/tmp/a (deleted)" on disk, both that name and "/tmp/a" are
        // kept; otherwise "/tmp/a" alone. lstat is used so that a symbolic link of that name
        // counts even when its target is missing.
        if (path.ends_with(deletedMark) && ::lstat(path.c_str(), &st) == 0)
            forms.push_back(path);
        forms.push_back(withoutDeletedMark(std::move(path)));
    };
    add(text);
    if (text.find("\\012") != std::string::npos) {
        std::string decoded;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // The four characters become one line feed; `i` moves three here and one more in the
            // loop header.
            if (text.compare(i, 4, "\\012") == 0) {
                decoded.push_back('\n');
                i += 3;
            } else {
                decoded.push_back(text[i]);
            }
        }
        add(std::move(decoded));
    }
    return forms;
}

// The device ("08:01", hexadecimal) and inode fields of a maps line.
std::optional<Identity> mappedIdentity(std::string_view device, std::string_view inode)
{
    const auto colon = device.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    // Device numbers are hexadecimal and the inode is decimal: "08:11" with "1234" gives major 8,
    // minor 17, inode 1234.
    unsigned major = 0;
    unsigned minor = 0;
    ino_t number = 0;
    if (std::from_chars(device.data(), device.data() + colon, major, 16).ec != std::errc()
        || std::from_chars(device.data() + colon + 1, device.data() + device.size(), minor, 16).ec != std::errc()
        || std::from_chars(inode.data(), inode.data() + inode.size(), number).ec != std::errc())
        return std::nullopt;
    return Identity{makedev(major, minor), number};
}

} // namespace

std::vector<MappedFile> mappedFiles(const std::string& maps)
{
    std::vector<MappedFile> files;
    // The views point into `maps`, which outlives the set, so no name is copied to spot repeats.
    std::set<std::pair<std::string_view, std::string_view>> seen;
    std::size_t start = 0;
    while (start < maps.size()) {
        std::size_t end = maps.find('\n', start);
        if (end == std::string::npos)
            end = maps.size();
        const std::string_view line(maps.data() + start, end - start);
        start = end + 1;
        // address perms offset device inode, then the name after the padding.
        std::string_view fields[5];
        std::size_t at = 0;
        for (int field = 0; field < 5 && at != std::string_view::npos; ++field) {
            at = line.find_first_not_of(' ', at);
            if (at == std::string_view::npos)
                break;
            const std::size_t begin = at;
            at = line.find(' ', at);
            fields[field] = line.substr(begin, at == std::string_view::npos ? std::string_view::npos : at - begin);
        }
        // The line ended within the five fields, so the mapping has no name: it is anonymous
        // memory.
        if (at == std::string_view::npos)
            continue;
        at = line.find_first_not_of(' ', at);
        // Names such as "[heap]" and "[stack]" stand for no file. The rest of the line is taken as
        // the name, since it may hold blanks.
        if (at == std::string_view::npos || line[at] != '/')
            continue;
        const std::string_view name = line.substr(at);
        // A file is mapped in many pieces, one line each.
        if (!seen.insert({name, fields[4]}).second)
            continue;
        files.push_back({mappedPathForms(std::string(name)), mappedIdentity(fields[3], fields[4]),
                         name.ends_with(deletedMark)});
    }
    return files;
}

std::string normalizedPath(const std::filesystem::path& path)
{
    // Normalizing works on the text alone and keeps a trailing slash, so "/opt/app/" is trimmed to
    // "/opt/app". A lone "/" stays.
    std::string text = path.lexically_normal().native();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

bool isAtOrBelow(const std::string& path, const std::string& root)
{
    // The root already ends in its slash, so the test below would look for a second one and reject
    // "/usr".
    if (root == "/")
        return path.starts_with('/');
    // The character after the root has to be a slash: "/opt/app/bin" is below "/opt/app",
    // "/opt/application" is not.
    return path == root || (path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/');
}

} // namespace sorvaline::proc
