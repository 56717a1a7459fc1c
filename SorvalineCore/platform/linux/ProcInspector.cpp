/*
 * Answers questions about processes from the proc folder named in the options: which desktop
 * applications run, whose command matches a fragment, and which paths a process holds. Each
 * question reads the folder anew, and the options are the state the methods share. Helpers gather
 * paths together with the worst read outcome, and the public methods turn that outcome into a
 * known or an unknown answer. A process that ends during the scan counts as absent, while one that
 * is still there but cannot be read can make the answer unknown.
 */
#include "platform/linux/ProcInspector.h"

#include "platform/linux/ProcFiles.h"
#include "platform/linux/UseCheck.h"
#include "system/ProcessText.h"

#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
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

using namespace proc;
using Paths = std::vector<std::filesystem::path>;

std::optional<std::vector<std::int32_t>> listProcessIDs(const std::filesystem::path& procRoot)
{
    Read state = Read::ok;
    return numberedEntries(procRoot, state);
}

// A file may itself be named "... (deleted)": the mark is the kernel's only when the text does
// not name the very file the link leads to.
std::string linkedPath(const std::filesystem::path& link, std::string target)
{
    if (!target.ends_with(deletedMark))
        return target;
    // stat goes through the link to the open file itself, even a removed one, while lstat looks up
    // the name. The same device and inode on both sides mean that the mark belongs to the name. If
    // either call fails, the mark is taken as the kernel's and cut off.
    struct stat open {};
    struct stat named {};
    if (::stat(link.c_str(), &open) == 0 && ::lstat(target.c_str(), &named) == 0 && open.st_dev == named.st_dev
        && open.st_ino == named.st_ino)
        return target;
    return withoutDeletedMark(std::move(target));
}

struct Gathered {
    Read state = Read::ok;
    std::vector<std::string> paths;
};

// The executable and the first argument; a process without either (a kernel thread) gives none.
Gathered commandPaths(const std::filesystem::path& folder)
{
    // A path from either source is enough, so a refused executable link does not matter when the
    // command line could be read. The worst outcome is reported only when no path was found.
    Gathered out;
    Read worst = Read::ok;
    const Text exe = readLink(folder / "exe");
    if (exe.state == Read::ok)
        out.paths.push_back(withoutDeletedMark(exe.bytes));
    note(worst, exe.state);
    const Text cmdline = readFile(folder / "cmdline");
    // A missing executable link alone proves nothing, as kernel threads have none; with the
    // command line gone as well, the process has ended.
    if (cmdline.state == Read::gone && exe.state != Read::ok)
        return {Read::gone, {}};
    if (cmdline.state == Read::ok) {
        // Arguments are separated by zero bytes, so the first runs up to the first one, or to the
        // end where there is none. It can differ from the executable, as a script's or a link's
        // name does, and then both are kept.
        std::string first = cmdline.bytes.substr(0, cmdline.bytes.find('\0'));
        if (!first.empty() && (out.paths.empty() || out.paths.front() != first))
            out.paths.push_back(std::move(first));
    }
    note(worst, cmdline.state);
    if (out.paths.empty())
        out.state = worst;
    return out;
}

// Everything lsof would list for the process: working and root folders, executable, mapped files
// and open descriptors that name a path.
Gathered openPathsOf(const std::filesystem::path& folder)
{
    Gathered out;
    const auto add = [&](const std::filesystem::path& link, const Text& target) {
        // Descriptors also lead to things such as "socket:[123]" and "pipe:[456]", which are no
        // paths. They are left out, but their read outcome still counts.
        if (target.state == Read::ok && target.bytes.starts_with('/'))
            out.paths.push_back(linkedPath(link, target.bytes));
        note(out.state, target.state);
    };
    for (const char* link : {"cwd", "root", "exe"})
        add(folder / link, readLink(folder / link));
    const Text maps = readFile(folder / "maps");
    if (maps.state == Read::ok) {
        // One name can come from several mappings, or as a reading of two different names. The set
        // covers the maps file alone, so a path also found through a link can appear twice.
        std::set<std::string> seen;
        for (const auto& file : mappedFiles(maps.bytes))
            for (const auto& path : file.forms)
                if (seen.insert(path).second)
                    out.paths.push_back(path);
    }
    note(out.state, maps.state);

    const auto fdFolder = folder / "fd";
    Read listed = Read::ok;
    const auto fds = numberedEntries(fdFolder, listed);
    // A descriptor closed between this listing and the reading of its link comes back as gone,
    // which note() ignores. A refused listing is recorded here, and the loop then runs over an
    // empty list.
    note(out.state, listed);
    for (const int fd : fds.value_or(std::vector<std::int32_t>())) {
        const auto link = fdFolder / std::to_string(fd);
        add(link, readLink(link));
    }
    return out;
}

std::string unescapeUnitName(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // systemd writes special characters in unit names as "\x" and two hexadecimal digits, so
        // "\x2d" becomes "-". The length test keeps both digits inside the text; an incomplete or
        // malformed escape is copied as it stands.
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
    // The result has at least one part, as an empty text gives one empty part, so callers may use
    // back() without a check. The parts are views and last no longer than the text passed in.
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
        // The unified line wins wherever it stands, which is why a "name=systemd" line is just
        // remembered until the whole text has been searched.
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
    // The keys go from the closest match to the most general: for "de_DE" they are "Name[de_DE]=",
    // "Name[de]=" and "Name=".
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
                // Other groups, such as a desktop action's, have Name keys of their own, which
                // would otherwise be taken for the application's name.
                inEntry = line == QStringLiteral("[Desktop Entry]");
                continue;
            }
            if (!inEntry)
                continue;
            for (qsizetype k = 0; k < keys.size(); ++k)
                if (!found[k] && line.startsWith(keys[k]))
                    found[k] = line.sliced(keys[k].size()).trimmed();
        }
        // `found` follows the order of the keys, not of the file's lines, so a translated name
        // wins even when the plain one comes first. An empty name is passed over for the next.
        for (const auto& name : found)
            if (name && !name->isEmpty())
                return name;
        // The first folder that has the file decides, even when the file gives no name; later
        // folders are not asked.
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

ProcInspector::Options::Options() : uid(::getuid()) {}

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
            // A scope ends in a number of its own, so the id is the part before the last. The
            // launcher's name in front is optional and is not looked at.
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
    // Splitting comes before unescaping because a dash inside the id is written "\x2d" and would
    // otherwise cut it in two. The check below has to follow it, as an escape such as "\x2f" turns
    // into a slash only here.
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
        // A user that could not be read compares unequal to any id, so such a process is skipped;
        // this list has no way to say that it is incomplete.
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
        // An application's processes share one unit, and the ids come in ascending order, so the
        // lowest process id stands for the unit. Two units of the same application give two
        // entries.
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
        // Processes of other users are left out before their command is read, so a refusal there
        // cannot make the table unreadable.
        if (owner != options_.uid)
            continue;
        const Gathered command = commandPaths(folder);
        if (command.state == Read::refused || command.state == Read::failed)
            match.unreadable = true;
        for (const auto& path : command.paths) {
            // The executable and the first argument may both contain the fragment; stopping at the
            // first match lists the process once.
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
    // Known false needs every relevant process to have been read, whereas one match settles the
    // question above whatever else was unreadable.
    return match.unreadable ? ProcessQuery<bool>::unknown() : ProcessQuery<bool>::known(false);
}

ProcessQuery<std::vector<std::int32_t>> ProcInspector::processes(const QString& fragment) const
{
    using Answer = ProcessQuery<std::vector<std::int32_t>>;
    if (fragment.isEmpty())
        return Answer::known({});
    TableMatch match = matchTable(fragment);
    // Unlike the yes-or-no question, a list with matches may still lack some, so a single
    // unreadable process makes the whole answer unknown.
    return match.unreadable ? Answer::unknown() : Answer::known(std::move(match.pids));
}

ProcessQuery<Paths> ProcInspector::openPaths(std::int32_t pid) const
{
    using Answer = ProcessQuery<Paths>;
    const auto folder = processFolder(options_.procRoot, pid);
    if (pid <= 0 || !processExists(folder))
        return Answer::known({});
    const Gathered open = openPathsOf(folder);
    // The process may have ended while its entries were read, so a refusal or failure counts only
    // if its folder is still there. When it stays, the paths gathered so far are dropped, as they
    // may be incomplete.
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
    // A link that is gone falls through to a known answer with no folder, the same as for a
    // process that never existed. The folder is checked after the failed read, so a process that
    // ended meanwhile is not reported as unknown.
    if ((cwd.state == Read::refused || cwd.state == Read::failed) && processExists(folder))
        return Answer::unknown();
    return Answer::known(std::nullopt);
}

ProcessQuery<bool> ProcInspector::pidsUsing(const std::filesystem::path& path) const
{
    return UseCheck(options_).ask(path);
}

} // namespace sorvaline
