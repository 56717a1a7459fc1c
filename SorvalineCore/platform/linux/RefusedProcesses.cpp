#include "platform/linux/RefusedProcesses.h"

#include "files/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace sorvaline::inuse {

using namespace proc;

namespace {

// The mount a table shows at its root: the last listed there, on top of any below it.
const MountTable::Entry* rootMount(const MountTable& table)
{
    const MountTable::Entry* root = nullptr;
    for (const auto& entry : table.entries())
        if (entry.mountPoint == "/")
            root = &entry;
    return root;
}

// The value of a "key=value" option of a mount's options.
std::optional<std::string> optionValue(std::string_view options, std::string_view key)
{
    for (auto& option : mountOptions(options))
        if (option.key == key && option.value)
            return std::move(option.value);
    return std::nullopt;
}

// Root of the machine's own user namespace (the kernel's fixed number for it) may read every process,
// whatever hidepid hides.
bool machineRoot()
{
    return ::geteuid() == 0 && readLink("/proc/self/ns/user").bytes == "user:[4026531837]";
}

bool inOurGroups(gid_t group)
{
    if (::getegid() == group)
        return true;
    std::vector<gid_t> groups(std::max(0, ::getgroups(0, nullptr)));
    const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
    return count >= 0 && std::find(groups.begin(), groups.begin() + count, group) != groups.begin() + count;
}

// The kernel's mark of its own threads in stat's flags; none of them lives in a process namespace below
// the machine's.
constexpr unsigned long kernelThreadFlag = 0x00200000;

bool kernelThread(const std::filesystem::path& processDir)
{
    const auto stat = readStat(processDir);
    const auto flags = stat ? stat->number<unsigned long>(9) : std::nullopt;
    return flags && (*flags & kernelThreadFlag) != 0;
}

} // namespace

bool RefusedProcesses::showsEveryProcess(const std::filesystem::path& procRoot, const MountSpaces& spaces)
{
    struct statfs kind {};
    if (::statfs(procRoot.c_str(), &kind) != 0)
        return false;
    if (kind.f_type != PROC_SUPER_MAGIC)
        return true;
    int error = 0;
    const auto at = locate(AT_FDCWD, procRoot.c_str(), 0, error);
    const MountTable::Entry* mount = at ? spaces.mount(at->mountID) : nullptr;
    if (!mount)
        return false;
    const auto hidden = optionValue(mount->superOptions, "hidepid");
    if (hidden && *hidden != "0" && *hidden != "off" && !machineRoot()) {
        const auto exempt = optionValue(mount->superOptions, "gid");
        gid_t group = 0;
        if (!exempt || std::from_chars(exempt->data(), exempt->data() + exempt->size(), group).ec != std::errc()
            || !inOurGroups(group))
            return false;
    }
    // The /proc of a namespace the asker is not in was chosen to show what it shows; one the asker is in
    // shows the whole machine only when it is the machine's own, where the kernel's threads live.
    if (readLink(procRoot / "self").state != Read::ok)
        return true;
    return kernelThread(processFolder(procRoot, 2));
}

Verdict RefusedProcesses::judge(const std::filesystem::path& processDir)
{
    // Root of the machine's own user namespace may read every process: one that refuses it does so by a
    // sandbox's or a security module's rule (Landlock, AppArmor, SELinux), which may hide anything.
    if (q_.options.uid == 0 && machineRoot())
        return Verdict::failed;
    bool apart = false;
    if (containerMayHold(processDir, apart))
        return Verdict::failed;
    // A process of a mount namespace of another's making reaches only what its table shows.
    if (apart)
        return Verdict::clear;
    // The user's own process that refuses us while dumpable (another group after newgrp, a capability it
    // keeps, a security module's rule, a sandbox the asker runs in) may hold anything the user may reach.
    // Its status, which anyone may read, gives its ids as our user namespace maps them: real, effective, saved.
    const auto uids = fieldNumbers(readToField(AT_FDCWD, (processDir / "status").c_str(), "Uid:").bytes, "Uid:");
    if (ownDumpable(processDir, uids))
        return Verdict::failed;
    return namedOnCommandLine(processDir, uids) ? Verdict::failed : Verdict::clear;
}

// Anyone may read a process's mount table. One that lists mounts ours does not belongs to another
// namespace, as a container's process does, and one that shows the asked folder there may work in it;
// a process of our own namespace is passed over, as lsof passes it over. A table we may not read
// (/proc mounted with hidepid) may be a container's. `apart`: the table, another namespace's, was read and
// shows nothing that may be the asked folder.
bool RefusedProcesses::containerMayHold(const std::filesystem::path& processDir, bool& apart)
{
    const Text text = foreignTable(processDir);
    const Space* own = q_.spaces.own();
    if (text.state == Read::refused)
        return true;
    if (text.state != Read::ok || !own || text.bytes.empty())
        return false;
    if (const auto known = tablesShowingTarget_.find(text.bytes); known != tablesShowingTarget_.end()) {
        apart = known->second.first;
        return known->second.second;
    }
    const MountTable table = MountTable::parse(text.bytes);
    const auto& mounts = table.entries();
    const bool elsewhere =
        std::ranges::any_of(mounts, [&](const auto& mount) { return !own->byID.contains(mount.mountID); });
    // Under a root of its own (a container's), a file system's root bound in shows the asked folder
    // under another name (`-v /:/host`); under ours, it is where we see it too.
    const MountTable::Entry* theirs = rootMount(table);
    const MountTable::Entry* ours = rootMount(own->table);
    const bool ownRoot = theirs && ours && deviceOf(*theirs) == deviceOf(*ours) && theirs->root == ours->root;
    const bool shows = elsewhere && std::ranges::any_of(mounts, [&](const auto& mount) {
        return q_.regions.mayShowTarget(mount, q_.real, !ownRoot);
    });
    // Apart only where nothing it may reach can be the asked folder: a file system's root counts wherever
    // it is mounted (a namespace copied from ours, or ours seen from a copy, mounts it where we do), and
    // every overlay's folders are placed, or shut away from the asked folder.
    const bool reaches = shows || std::ranges::any_of(mounts, [&](const auto& mount) {
        return q_.regions.mayShowTarget(mount, q_.real, true);
    });
    const bool placed = std::ranges::all_of(mounts, [&](const auto& mount) {
        return mount.fileSystemType != "overlay" || q_.regions.overlayApart(mount);
    });
    apart = elsewhere && placed && !reaches;
    tablesShowingTarget_.emplace(text.bytes, std::pair{apart, shows});
    return shows;
}

// A process's mount table where it is another namespace's; empty (read ok) where it is ours. A mount lies
// in one namespace only, and ours is watched for change: the first line of a table that lists a mount of
// ours tells, and the kernel need not write out the rest.
Text RefusedProcesses::foreignTable(const std::filesystem::path& processDir) const
{
    const FileDescriptor file(::open((processDir / "mountinfo").c_str(), O_RDONLY | O_CLOEXEC));
    if (!file)
        return {stateOf(errno), {}};
    const Space* own = q_.spaces.own();
    // Pieces small enough that the kernel writes out a line or two.
    Text first = readUntil(file.get(), 1024, [](const std::string& read) { return read.find('\n') != std::string::npos; });
    if (first.state != Read::ok)
        return first;
    int id = 0;
    const char* end = first.bytes.data() + first.bytes.size();
    const auto [next, error] = std::from_chars(first.bytes.data(), end, id);
    if (own && error == std::errc() && next < end && *next == ' ' && own->byID.contains(id))
        return {};
    Text rest = readAll(file.get());
    if (rest.state != Read::ok)
        return rest;
    first.bytes += rest.bytes;
    return first;
}

// Dumpable, its entries are the user's (a non-dumpable one's are root's). Root of a user namespace of its own is the user
// that made it: the user's processes outside it show as its root and refuse it, yet may hold anything the
// user may reach. Only root of the machine's namespace is refused by a rule of its own.
bool RefusedProcesses::ownDumpable(const std::filesystem::path& processDir, const std::vector<std::uint64_t>& uids) const
{
    if (q_.options.uid == 0 && machineRoot())
        return false;
    if (uids.size() < 3 || !std::all_of(uids.begin(), uids.begin() + 3, [&](std::uint64_t id) { return id == q_.options.uid; }))
        return false;
    struct stat entries {};
    return ::stat((processDir / "fd").c_str(), &entries) == 0 && entries.st_uid == q_.options.uid;
}

// Whether a process of this user names a path in the tree on its command line, which anyone may read.
bool RefusedProcesses::namedOnCommandLine(const std::filesystem::path& processDir, const std::vector<std::uint64_t>& uids) const
{
    if (uids.empty() || uids.front() != q_.options.uid)
        return false;
    const Text cmdline = readFile(processDir / "cmdline");
    if (cmdline.state != Read::ok)
        return false;
    std::vector<std::string> roots = {q_.real};
    if (const std::string spelled = normalizedPath(q_.asked); spelled != q_.real)
        roots.push_back(spelled);
    const auto inTree = [&](std::string_view argument) {
        if (!argument.starts_with('/'))
            return false;
        const std::string named = normalizedPath(std::filesystem::path(std::string(argument)));
        return std::ranges::any_of(roots, [&](const std::string& root) {
            return q_.folder ? isAtOrBelow(named, root) : named == root;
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

} // namespace sorvaline::inuse
