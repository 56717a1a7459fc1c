#include "platform/linux/ProcInspector.h"

#include "files/FileDescriptor.h"
#include "system/MountTable.h"
#include "system/OpenFileProbe.h"
#include "system/ProcessText.h"

#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace sorvaline {

namespace {

using Paths = std::vector<std::filesystem::path>;

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// gone: the process or entry went away; refused: the kernel does not let us inspect the process;
// failed: anything else.
enum class Read { ok, gone, refused, failed };

struct Text {
    Read state = Read::ok;
    std::string bytes;
};

Read stateOf(int error)
{
    if (error == ENOENT || error == ESRCH)
        return Read::gone;
    if (error == EACCES || error == EPERM)
        return Read::refused;
    return Read::failed;
}

// The worse of two outcomes: a failure outweighs a refusal.
void note(Read& worst, Read state)
{
    if (state == Read::failed || (state == Read::refused && worst != Read::failed))
        worst = state;
}

// procfs files report no size, so they are read to their end.
Text readFile(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {stateOf(errno), {}};
    Text text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.bytes.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            text = {stateOf(errno), {}};
            break;
        }
    }
    ::close(fd);
    return text;
}

Text readLink(const std::filesystem::path& path)
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return {stateOf(errno), {}};
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return {Read::ok, std::move(buffer)};
        }
        buffer.resize(buffer.size() * 2);
    }
}

constexpr std::string_view deletedMark = " (deleted)";

// The kernel marks a file that was removed while open; the path it had is what matters here.
std::string withoutDeletedMark(std::string path)
{
    if (path.ends_with(deletedMark))
        path.resize(path.size() - deletedMark.size());
    return path;
}

// A file may itself be named "... (deleted)": the mark is the kernel's only when the text does
// not name the very file the link leads to.
std::string linkedPath(const std::filesystem::path& link, std::string target)
{
    if (!target.ends_with(deletedMark))
        return target;
    struct stat open {};
    struct stat named {};
    if (::stat(link.c_str(), &open) == 0 && ::lstat(target.c_str(), &named) == 0 && open.st_dev == named.st_dev
        && open.st_ino == named.st_ino)
        return target;
    return withoutDeletedMark(std::move(target));
}

// maps writes a line feed in a name as "\012" and marks a removed file as the links do, with
// nothing to tell either from a name that holds those characters itself: every reading that can
// be the file is kept.
std::vector<std::string> mappedPathForms(const std::string& text)
{
    std::vector<std::string> forms;
    const auto add = [&](std::string path) {
        struct stat st {};
        if (path.ends_with(deletedMark) && ::lstat(path.c_str(), &st) == 0)
            forms.push_back(path);
        forms.push_back(withoutDeletedMark(std::move(path)));
    };
    add(text);
    if (text.find("\\012") != std::string::npos) {
        std::string decoded;
        for (std::size_t i = 0; i < text.size(); ++i) {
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

std::optional<std::vector<std::int32_t>> listProcessIDs(const std::filesystem::path& procRoot)
{
    DirHandle dir(::opendir(procRoot.c_str()));
    if (!dir)
        return std::nullopt;
    std::vector<std::int32_t> pids;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        std::int32_t pid = 0;
        const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (ec == std::errc() && end == name.data() + name.size() && pid > 0)
            pids.push_back(pid);
    }
    std::ranges::sort(pids);
    return pids;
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

// The number after a "Key:" field of a proc text such as status or fdinfo.
template <typename Number>
std::optional<Number> fieldNumber(const std::string& text, std::string_view key)
{
    const auto at = text.starts_with(key) ? 0 : text.find("\n" + std::string(key));
    if (at == std::string::npos)
        return std::nullopt;
    const char* p = text.data() + at + (at == 0 ? 0 : 1) + key.size();
    const char* end = text.data() + text.size();
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    Number number {};
    if (std::from_chars(p, end, number).ec != std::errc())
        return std::nullopt;
    return number;
}

// The real user id from the status file.
std::optional<uid_t> realUser(const std::filesystem::path& folder, Read& state)
{
    const Text status = readFile(folder / "status");
    state = status.state;
    if (status.state != Read::ok)
        return std::nullopt;
    return fieldNumber<uid_t>(status.bytes, "Uid:");
}

// A file by its device and inode: the same file reached through another mount path (a bind mount)
// keeps them, while the path the kernel names it by does not.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> identityOf(const std::filesystem::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

struct Gathered {
    Read state = Read::ok;
    std::vector<std::string> paths;
    // Filled only when asked for: the identity of each open file, beside its path.
    std::vector<std::pair<std::string, std::optional<Identity>>> held;
};

// The executable and the first argument; a process without either (a kernel thread) gives none.
Gathered commandPaths(const std::filesystem::path& folder)
{
    Gathered out;
    Read worst = Read::ok;
    const Text exe = readLink(folder / "exe");
    if (exe.state == Read::ok)
        out.paths.push_back(withoutDeletedMark(exe.bytes));
    note(worst, exe.state);
    const Text cmdline = readFile(folder / "cmdline");
    if (cmdline.state == Read::gone && exe.state != Read::ok)
        return {Read::gone, {}, {}};
    if (cmdline.state == Read::ok) {
        std::string first = cmdline.bytes.substr(0, cmdline.bytes.find('\0'));
        if (!first.empty() && (out.paths.empty() || out.paths.front() != first))
            out.paths.push_back(std::move(first));
    }
    note(worst, cmdline.state);
    if (out.paths.empty())
        out.state = worst;
    return out;
}

// The device ("08:01", hexadecimal) and inode fields of a maps line.
std::optional<Identity> mappedIdentity(std::string_view device, std::string_view inode)
{
    const auto colon = device.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    unsigned major = 0;
    unsigned minor = 0;
    ino_t number = 0;
    if (std::from_chars(device.data(), device.data() + colon, major, 16).ec != std::errc()
        || std::from_chars(device.data() + colon + 1, device.data() + device.size(), minor, 16).ec != std::errc()
        || std::from_chars(inode.data(), inode.data() + inode.size(), number).ec != std::errc())
        return std::nullopt;
    return Identity{makedev(major, minor), number};
}

void addMappedFiles(const std::string& maps, Gathered& into, bool withIdentities)
{
    std::set<std::string> seen;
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
        if (at == std::string_view::npos)
            continue;
        at = line.find_first_not_of(' ', at);
        if (at == std::string_view::npos || line[at] != '/')
            continue;
        const auto identity = withIdentities ? mappedIdentity(fields[3], fields[4]) : std::nullopt;
        for (auto& path : mappedPathForms(std::string(line.substr(at)))) {
            if (!seen.insert(path).second)
                continue;
            if (withIdentities)
                into.held.emplace_back(path, identity);
            into.paths.push_back(std::move(path));
        }
    }
}

// The descriptor numbers a process has open, in order.
std::optional<std::vector<int>> descriptorsOf(const std::filesystem::path& fdFolder, Read& state)
{
    DirHandle dir(::opendir(fdFolder.c_str()));
    if (!dir) {
        state = stateOf(errno);
        return std::nullopt;
    }
    std::vector<int> fds;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        int fd = 0;
        const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), fd);
        if (ec == std::errc() && end == name.data() + name.size())
            fds.push_back(fd);
    }
    std::ranges::sort(fds);
    state = Read::ok;
    return fds;
}

// Everything lsof would list for the process: working and root folders, executable, mapped files
// and open descriptors that name a path.
Gathered openPathsOf(const std::filesystem::path& folder)
{
    Gathered out;
    const auto add = [&](const std::filesystem::path& link, const Text& target) {
        if (target.state == Read::ok && target.bytes.starts_with('/'))
            out.paths.push_back(linkedPath(link, target.bytes));
        note(out.state, target.state);
    };
    for (const char* link : {"cwd", "root", "exe"})
        add(folder / link, readLink(folder / link));
    const Text maps = readFile(folder / "maps");
    if (maps.state == Read::ok)
        addMappedFiles(maps.bytes, out, false);
    note(out.state, maps.state);

    const auto fdFolder = folder / "fd";
    Read listed = Read::ok;
    const auto fds = descriptorsOf(fdFolder, listed);
    note(out.state, listed);
    for (const int fd : fds.value_or(std::vector<int>())) {
        const auto link = fdFolder / std::to_string(fd);
        add(link, readLink(link));
    }
    return out;
}

std::string normalizedPath(const std::filesystem::path& path)
{
    std::string text = path.lexically_normal().native();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

bool isAtOrBelow(const std::string& path, const std::string& root)
{
    if (root == "/")
        return path.starts_with('/');
    return path == root || (path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/');
}

std::string unescapeUnitName(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            unsigned value = 0;
            const auto [end, ec] = std::from_chars(text.data() + i + 2, text.data() + i + 4, value, 16);
            if (ec == std::errc() && end == text.data() + i + 4) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::vector<std::string_view> splitDashes(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dash = text.find('-', start);
        parts.push_back(text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
        if (dash == std::string_view::npos)
            return parts;
        start = dash + 1;
    }
}

// The unit a process runs in, from its cgroup file (the unified line, else systemd's own).
std::optional<std::string> cgroupUnitPath(const std::string& cgroup)
{
    std::optional<std::string> named;
    std::size_t start = 0;
    while (start < cgroup.size()) {
        std::size_t end = cgroup.find('\n', start);
        if (end == std::string::npos)
            end = cgroup.size();
        const std::string_view line(cgroup.data() + start, end - start);
        start = end + 1;
        if (line.starts_with("0::"))
            return std::string(line.substr(3));
        if (const auto at = line.find(":name=systemd:"); at != std::string_view::npos)
            named = std::string(line.substr(at + 14));
    }
    return named;
}

std::optional<QString> desktopEntryName(const std::vector<std::filesystem::path>& folders, const QString& id)
{
    const QString locale = QLocale::system().name();
    const QStringList keys = {QStringLiteral("Name[%1]=").arg(locale),
                              QStringLiteral("Name[%1]=").arg(locale.section(u'_', 0, 0)), QStringLiteral("Name=")};
    for (const auto& folder : folders) {
        std::ifstream file(folder / (id.toStdString() + ".desktop"));
        if (!file)
            continue;
        std::string raw;
        bool inEntry = false;
        std::vector<std::optional<QString>> found(keys.size());
        while (std::getline(file, raw)) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(u'[')) {
                inEntry = line == QStringLiteral("[Desktop Entry]");
                continue;
            }
            if (!inEntry)
                continue;
            for (qsizetype k = 0; k < keys.size(); ++k)
                if (!found[k] && line.startsWith(keys[k]))
                    found[k] = line.sliced(keys[k].size()).trimmed();
        }
        for (const auto& name : found)
            if (name && !name->isEmpty())
                return name;
        return std::nullopt;
    }
    return std::nullopt;
}

// Where a file lies, as statx tells it without asking a network or FUSE file system to refresh what it
// has cached: enough to place the file, and no wait on a server that went away.
struct Located {
    Identity identity;
    std::uint64_t mountID = 0; // 0 when the kernel does not tell
    bool directory = false;
};

std::optional<Located> locate(int at, const char* path, int flags, int& error)
{
    struct statx facts {};
    if (::statx(at, path, flags | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO | STATX_MNT_ID, &facts) != 0) {
        error = errno;
        return std::nullopt;
    }
    return Located{{makedev(facts.stx_dev_major, facts.stx_dev_minor), facts.stx_ino},
                   (facts.stx_mask & STATX_MNT_ID) ? facts.stx_mnt_id : 0, S_ISDIR(facts.stx_mode)};
}

// holds: the process holds the asked file or something in the asked folder; clear: it holds nothing
// there, or it went away; refused and failed as for reads.
enum class Verdict { holds, clear, refused, failed };

Verdict verdictOf(Read state)
{
    switch (state) {
    case Read::ok:
    case Read::gone:
        return Verdict::clear;
    case Read::refused:
        return Verdict::refused;
    case Read::failed:
        break;
    }
    return Verdict::failed;
}

// One in-use question: the asked file or folder, and which mounts show its file system or lie inside it.
class UseCheck {
public:
    UseCheck(std::string root, bool folder, Identity target, const std::optional<MountTable>& table,
             const ProcInspector::Options& options)
        : root_(std::move(root)), folder_(folder), target_(target), options_(options)
    {
        if (!table)
            return;
        const MountTable::Entry* home = table->holding(root_);
        if (!home)
            return;
        mappedTarget_ = Identity{makedev(home->major, home->minor), target_.inode};
        for (const auto& entry : table->entries()) {
            const std::string point = entry.mountPoint.native();
            const bool tree = MountTable::sameFileSystem(entry, *home) || (folder_ && isAtOrBelow(point, root_));
            mounts_.push_back({std::uint64_t(entry.mountID), point, entry.root.native(), tree});
            if (tree)
                treeDevices_.insert(makedev(entry.major, entry.minor));
        }
    }

    // Everything the process holds, until one of its files is the asked one or lies in it.
    Verdict process(const std::filesystem::path& processDir, bool sameNamespace)
    {
        Verdict worst = Verdict::clear;
        const auto take = [&](Verdict verdict) {
            if (verdict == Verdict::failed || (verdict == Verdict::refused && worst != Verdict::failed))
                worst = verdict;
        };
        for (const char* name : {"cwd", "root", "exe"}) {
            const Verdict verdict = link(processDir / name, {}, sameNamespace);
            if (verdict == Verdict::holds)
                return verdict;
            take(verdict);
        }
        const Text maps = readFile(processDir / "maps");
        if (maps.state == Read::ok) {
            Gathered mapped;
            addMappedFiles(maps.bytes, mapped, true);
            for (const auto& [held, identity] : mapped.held)
                if (mappedHolds(held, identity))
                    return Verdict::holds;
        }
        take(verdictOf(maps.state));
        Read listed = Read::ok;
        const auto fds = descriptorsOf(processDir / "fd", listed);
        take(verdictOf(listed));
        for (const int fd : fds.value_or(std::vector<int>())) {
            const std::string number = std::to_string(fd);
            const Verdict verdict = link(processDir / "fd" / number, processDir / "fdinfo" / number, sameNamespace);
            if (verdict == Verdict::holds)
                return verdict;
            take(verdict);
        }
        return worst;
    }

private:
    struct Mount {
        std::uint64_t id = 0;
        std::string point;
        std::string within; // the folder of its file system that the mount shows
        bool tree = false;  // shows the asked file's file system, or lies inside the asked folder
    };

    bool inTree(const std::string& path) const { return folder_ ? isAtOrBelow(path, root_) : path == root_; }

    const Mount* mountByID(std::uint64_t id) const
    {
        const auto found = std::ranges::find(mounts_, id, &Mount::id);
        return found == mounts_.end() ? nullptr : &*found;
    }

    // The mount a path of this mount namespace lies on; of several on one point the last, which hides
    // the others.
    const Mount* mountHolding(const std::string& path) const
    {
        const Mount* best = nullptr;
        for (const auto& mount : mounts_)
            if (isAtOrBelow(path, mount.point) && (!best || mount.point.size() >= best->point.size()))
                best = &mount;
        return best;
    }

    Text readName(const std::filesystem::path& link) const
    {
        if (options_.linkReadFault)
            if (const int error = options_.linkReadFault(link))
                return {stateOf(error), {}};
        return readLink(link);
    }

    // Whether the kernel's name for a link's file puts it in the tree; a removal mark is looked at
    // only when it matters.
    bool named(const std::filesystem::path& link, const std::string& name) const
    {
        if (!name.ends_with(deletedMark))
            return inTree(name);
        if (!inTree(name) && !inTree(withoutDeletedMark(name)))
            return false;
        return inTree(linkedPath(link, name));
    }

    // A path names the file or lies inside the folder when one of its own folders is the very
    // folder: a bind mount shows one file under several paths. Only asked for a file on the tree's
    // own file systems, so nothing else is looked up.
    bool ancestorIs(const std::string& held)
    {
        std::filesystem::path at = std::filesystem::path(held).parent_path();
        for (;;) {
            auto [found, inserted] = ancestors_.try_emplace(at.native());
            if (inserted)
                found->second = identityOf(at);
            if (found->second == target_)
                return true;
            if (!at.has_relative_path())
                return false;
            at = at.parent_path();
        }
    }

    bool mappedHolds(const std::string& held, const std::optional<Identity>& identity)
    {
        if (inTree(held))
            return true;
        if (!identity)
            return false;
        if (*identity == target_ || identity == mappedTarget_)
            return true;
        const bool onTree = mounts_.empty() ? identity->device == target_.device
                                            : treeDevices_.contains(identity->device);
        return folder_ && onTree && ancestorIs(held);
    }

    // One link of the process (cwd, root, exe or a descriptor). Its name settles most; its mount,
    // from the mount table or the descriptor's fdinfo, rules out a file on another file system
    // without following the link to it (which could wait on a hung mount); only a file on the tree's
    // own file systems is looked at, and one the kernel cannot name (a path longer than it prints) is
    // placed by walking up from it.
    Verdict link(const std::filesystem::path& link, const std::filesystem::path& fdinfo, bool sameNamespace)
    {
        const Text name = readName(link);
        if (name.state == Read::gone || name.state == Read::refused)
            return verdictOf(name.state);
        std::optional<bool> onTree;
        if (name.state == Read::ok) {
            // Pipes, sockets and anonymous files lie in no folder.
            if (!name.bytes.starts_with('/'))
                return Verdict::clear;
            if (named(link, name.bytes))
                return Verdict::holds;
            if (sameNamespace)
                if (const Mount* mount = mountHolding(name.bytes))
                    onTree = mount->tree;
        }
        if (!onTree && !fdinfo.empty()) {
            const Text info = readFile(fdinfo);
            if (info.state == Read::gone)
                return Verdict::clear;
            const auto id = info.state == Read::ok ? fieldNumber<std::uint64_t>(info.bytes, "mnt_id:") : std::nullopt;
            if (const Mount* mount = id ? mountByID(*id) : nullptr)
                onTree = mount->tree;
        }
        if (onTree == false)
            return Verdict::clear;

        if (options_.followed)
            options_.followed(link);
        int error = 0;
        const auto located = locate(AT_FDCWD, link.c_str(), 0, error);
        if (!located)
            return verdictOf(stateOf(error));
        if (located->identity == target_)
            return Verdict::holds;
        if (!folder_)
            return Verdict::clear;
        if (!onTree) {
            const Mount* mount = mountByID(located->mountID);
            if (mount ? !mount->tree : located->identity.device != target_.device)
                return Verdict::clear;
        }
        if (name.state == Read::ok)
            return ancestorIs(name.bytes) ? Verdict::holds : Verdict::clear;
        if (located->directory)
            return walkUp(link);
        // A file the kernel cannot name, on the tree's file system: nothing tells which folder holds it.
        return Verdict::failed;
    }

    // From a folder up through its parents to the top, by identity, so no name is needed.
    Verdict walkUp(const std::filesystem::path& link) const
    {
        FileDescriptor here(::open(link.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!here)
            return verdictOf(stateOf(errno));
        int error = 0;
        auto at = locate(here.get(), "", AT_EMPTY_PATH, error);
        // A chain of parents is short; the bound keeps a tree that changes meanwhile from looping.
        for (int step = 0; at && step < 65536; ++step) {
            if (at->identity == target_)
                return Verdict::holds;
            FileDescriptor parent(::openat(here.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!parent)
                return verdictOf(stateOf(errno));
            auto up = locate(parent.get(), "", AT_EMPTY_PATH, error);
            if (!up)
                break;
            if (up->identity == at->identity)
                return Verdict::clear;
            if (up->mountID != at->mountID) {
                // Above the top of a mount of one part of the tree's file system lies the mount point,
                // not that part's own parent, which only the name would tell.
                const Mount* mount = mountByID(at->mountID);
                if (!mount || (mount->tree && mount->within != "/"))
                    return Verdict::failed;
            }
            here = std::move(parent);
            at = up;
        }
        return at ? Verdict::failed : verdictOf(stateOf(error));
    }

    std::string root_;
    bool folder_;
    Identity target_;
    const ProcInspector::Options& options_;
    std::vector<Mount> mounts_;
    std::set<dev_t> treeDevices_;
    std::optional<Identity> mappedTarget_; // the asked file as maps name it: by its mount's device
    std::map<std::string, std::optional<Identity>> ancestors_;
};

} // namespace

ProcInspector::Options::Options() : uid(::getuid())
{
    std::vector<std::filesystem::path> dataFolders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/')
        dataFolders.emplace_back(dataHome);
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        dataFolders.push_back(std::filesystem::path(home) / ".local/share");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    const std::string_view dirs = dataDirs && dataDirs[0] ? dataDirs : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = dirs.find(':', start);
        const std::string_view dir = dirs.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        if (dir.starts_with('/'))
            dataFolders.emplace_back(std::string(dir));
        if (colon == std::string_view::npos)
            break;
        start = colon + 1;
    }
    for (const auto& folder : dataFolders)
        applicationFolders.push_back(folder / "applications");
}

ProcInspector::ProcInspector() : ProcInspector(Options()) {}

ProcInspector::ProcInspector(Options options) : options_(std::move(options)) {}

std::optional<QString> ProcInspector::applicationID(const std::string& unit)
{
    std::string_view body = unit;
    std::string_view id;
    if (body.starts_with("app-")) {
        body.remove_prefix(4);
        if (body.ends_with(".scope")) {
            body.remove_suffix(6);
            const auto parts = splitDashes(body);
            if (parts.size() < 2)
                return std::nullopt;
            id = parts[parts.size() - 2];
        } else if (body.ends_with(".service")) {
            body.remove_suffix(8);
            body = body.substr(0, body.find('@'));
            id = splitDashes(body).back();
        } else {
            return std::nullopt;
        }
    } else if (body.starts_with("dbus-") && body.ends_with(".service")) {
        body.remove_prefix(5);
        body.remove_suffix(8);
        body = body.substr(0, body.find('@'));
        const auto dash = body.find('-');
        if (dash == std::string_view::npos)
            return std::nullopt;
        id = body.substr(dash + 1);
    } else {
        return std::nullopt;
    }
    const std::string unescaped = unescapeUnitName(id);
    // The id names a desktop entry file; any process of the session can pick its unit's name.
    if (unescaped.empty() || unescaped.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
        return std::nullopt;
    return QString::fromStdString(unescaped);
}

std::vector<RunningApp> ProcInspector::runningApps() const
{
    std::vector<RunningApp> apps;
    const auto pids = listProcessIDs(options_.procRoot);
    if (!pids)
        return apps;
    std::set<std::string> units;
    for (const auto pid : *pids) {
        const auto folder = processFolder(options_.procRoot, pid);
        Read state = Read::ok;
        if (realUser(folder, state) != options_.uid)
            continue;
        const Text cgroup = readFile(folder / "cgroup");
        if (cgroup.state != Read::ok)
            continue;
        const auto unitPath = cgroupUnitPath(cgroup.bytes);
        if (!unitPath)
            continue;
        // Applications live in the session's app.slice; its other units are services.
        if (unitPath->find("/app.slice/") == std::string::npos)
            continue;
        const std::string unit = std::filesystem::path(*unitPath).filename().native();
        const auto id = applicationID(unit);
        if (!id || !units.insert(unit).second)
            continue;
        apps.push_back({*id, desktopEntryName(options_.applicationFolders, *id).value_or(*id), pid});
    }
    return apps;
}

ProcInspector::TableMatch ProcInspector::matchTable(const QString& fragment) const
{
    TableMatch match;
    const auto pids = listProcessIDs(options_.procRoot);
    if (!pids) {
        match.unreadable = true;
        return match;
    }
    for (const auto pid : *pids) {
        const auto folder = processFolder(options_.procRoot, pid);
        Read state = Read::ok;
        const auto owner = realUser(folder, state);
        // Only another user's process can have its status withheld (a /proc mounted with hidepid).
        if (state == Read::failed)
            match.unreadable = true;
        if (owner != options_.uid)
            continue;
        const Gathered command = commandPaths(folder);
        if (command.state == Read::refused || command.state == Read::failed)
            match.unreadable = true;
        for (const auto& path : command.paths) {
            if (ProcessText::containsFragment(QString::fromStdString(path), fragment)) {
                match.pids.push_back(pid);
                break;
            }
        }
    }
    return match;
}

ProcessQuery<bool> ProcInspector::processPaths(const QString& fragment) const
{
    if (fragment.isEmpty())
        return ProcessQuery<bool>::known(false);
    const TableMatch match = matchTable(fragment);
    // A match stands; without one, a process we could not read might have been it.
    if (!match.pids.empty())
        return ProcessQuery<bool>::known(true);
    return match.unreadable ? ProcessQuery<bool>::unknown() : ProcessQuery<bool>::known(false);
}

ProcessQuery<std::vector<std::int32_t>> ProcInspector::processes(const QString& fragment) const
{
    using Answer = ProcessQuery<std::vector<std::int32_t>>;
    if (fragment.isEmpty())
        return Answer::known({});
    TableMatch match = matchTable(fragment);
    return match.unreadable ? Answer::unknown() : Answer::known(std::move(match.pids));
}

ProcessQuery<Paths> ProcInspector::openPaths(std::int32_t pid) const
{
    using Answer = ProcessQuery<Paths>;
    const auto folder = processFolder(options_.procRoot, pid);
    if (pid <= 0 || !processExists(folder))
        return Answer::known({});
    const Gathered open = openPathsOf(folder);
    if (open.state == Read::refused || open.state == Read::failed)
        return processExists(folder) ? Answer::unknown() : Answer::known({});
    return Answer::known(Paths(open.paths.begin(), open.paths.end()));
}

ProcessQuery<std::optional<std::filesystem::path>> ProcInspector::workingDirectories(std::int32_t pid) const
{
    using Answer = ProcessQuery<std::optional<std::filesystem::path>>;
    const auto folder = processFolder(options_.procRoot, pid);
    if (pid <= 0)
        return Answer::known(std::nullopt);
    const Text cwd = readLink(folder / "cwd");
    if (cwd.state == Read::ok && cwd.bytes.starts_with('/'))
        return Answer::known(std::filesystem::path(linkedPath(folder / "cwd", cwd.bytes)));
    if ((cwd.state == Read::refused || cwd.state == Read::failed) && processExists(folder))
        return Answer::unknown();
    return Answer::known(std::nullopt);
}

ProcessQuery<bool> ProcInspector::pidsUsing(const std::filesystem::path& path) const
{
    using Answer = ProcessQuery<bool>;
    if (!path.is_absolute())
        return Answer::unknown();
    const auto kind = OpenFileProbe::pathKind(path);
    if (kind != OpenFileProbe::PathKind::directory && kind != OpenFileProbe::PathKind::regularFile)
        return Answer::unknown();
    // /proc names files by their real paths, so the question must use the real path too.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real)
        return Answer::unknown();
    const std::string root = real.get();
    const bool folder = kind == OpenFileProbe::PathKind::directory;
    const auto target = identityOf(root);
    if (!target)
        return Answer::unknown();

    const auto pids = listProcessIDs(options_.procRoot);
    if (!pids)
        return Answer::unknown();
    UseCheck check(root, folder, *target, MountTable::read(options_.procRoot / "self/mountinfo"), options_);
    // Names of a process in another mount namespace do not lead through this one's mounts.
    const Text ownNamespace = readLink(options_.procRoot / "self/ns/mnt");
    bool unreadable = false;
    for (const auto pid : *pids) {
        const auto processDir = processFolder(options_.procRoot, pid);
        // A process the kernel does not let us inspect (another user's, a set-id or non-dumpable
        // one, one with privileges we lack) is passed over, as lsof passes over it. The kernel
        // shows this by the owner of the process's folder, or by refusing to read it. One exception:
        // a process of this very user that refuses inspection, and whose command line (which anyone
        // may read) names a path in the tree, may well hold it, so the answer is unknown.
        struct stat st {};
        if (::stat(processDir.c_str(), &st) != 0)
            continue;
        if (st.st_uid != options_.uid) {
            if (refusedHolderMayUse(processDir, path, root, folder))
                unreadable = true;
            continue;
        }
        const Text space = readLink(processDir / "ns/mnt");
        const bool sameNamespace = ownNamespace.state == Read::ok && space.state == Read::ok
            && space.bytes == ownNamespace.bytes;
        const Verdict verdict = check.process(processDir, sameNamespace);
        if (verdict == Verdict::holds)
            return Answer::known(true);
        if (verdict == Verdict::refused && refusedHolderMayUse(processDir, path, root, folder))
            unreadable = true;
        // One that ended meanwhile, a zombie among them, holds nothing.
        if (verdict == Verdict::failed && processExists(processDir))
            unreadable = true;
    }
    return unreadable ? Answer::unknown() : Answer::known(false);
}

bool ProcInspector::refusedHolderMayUse(const std::filesystem::path& processDir, const std::filesystem::path& asked,
                                        const std::string& real, bool folder) const
{
    Read state = Read::ok;
    if (realUser(processDir, state) != options_.uid)
        return false;
    const Text cmdline = readFile(processDir / "cmdline");
    if (cmdline.state != Read::ok)
        return false;
    std::vector<std::string> roots = {real};
    if (const std::string spelled = normalizedPath(asked); spelled != real)
        roots.push_back(spelled);
    const auto inTree = [&](std::string_view argument) {
        if (!argument.starts_with('/'))
            return false;
        const std::string named = normalizedPath(std::filesystem::path(std::string(argument)));
        return std::ranges::any_of(roots, [&](const std::string& root) {
            return folder ? isAtOrBelow(named, root) : named == root;
        });
    };
    std::size_t start = 0;
    while (start < cmdline.bytes.size()) {
        std::size_t end = cmdline.bytes.find('\0', start);
        if (end == std::string::npos)
            end = cmdline.bytes.size();
        const std::string_view argument(cmdline.bytes.data() + start, end - start);
        start = end + 1;
        // "--option=/path" names a path as well as "/path" does.
        const auto equals = argument.find('=');
        if (inTree(argument) || (equals != std::string_view::npos && inTree(argument.substr(equals + 1))))
            return true;
    }
    return false;
}

} // namespace sorvaline
