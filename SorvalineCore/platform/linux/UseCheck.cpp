#include "platform/linux/UseCheck.h"

#include "platform/linux/LoopDevices.h"
#include "platform/linux/MountSpaces.h"
#include "platform/linux/ProcFiles.h"
#include "files/FileIdentity.h"
#include "files/FileStatus.h"
#include "files/PathWatch.h"
#include "platform/linux/ProcessReader.h"
#include "platform/linux/RefusedProcesses.h"
#include "platform/linux/SharedWork.h"
#include "platform/linux/SwapFiles.h"
#include "platform/linux/UnixSockets.h"
#include "platform/linux/UseRegions.h"
#include "system/OpenFileProbe.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace sorvaline {

namespace {

using namespace proc;
using namespace inuse;

constexpr int maxLooks = 3;

ProcessQuery<bool> unknownFor(UnknownReason::Kind kind)
{
    return ProcessQuery<bool>::unknown(UnknownReason::of(kind));
}

// One in-use question.
class Check {
public:
    Check(const ProcInspector::Options& options, std::filesystem::path asked, std::string real, bool folder)
        : options_(options), asked_(std::move(asked)), real_(std::move(real)), folder_(folder), spaces_(options.procRoot),
          regions_(spaces_), reader_(Question{options_, spaces_, regions_, asked_, real_, folder, sockets_})
    {
    }

    // Nothing when a table read or the asked folder changed before the answer was "no".
    std::optional<ProcessQuery<bool>> run()
    {
        using Answer = ProcessQuery<bool>;
        // Watched from before the folder is placed, so that a move of it or of a folder above it
        // meanwhile is seen, even one undone before the answer.
        const PathWatch watch(real_);
        if (!spaces_.learnOwn() || !regions_.placeTarget(real_, folder_))
            return unknownFor(Why::mounts);

        // A process we may not see may hold anything.
        std::optional<UnknownReason> unreadable = !watch.watching() ? UnknownReason::of(Why::noWatch)
            : !RefusedProcesses::showsEveryProcess(options_.procRoot, spaces_) ? UnknownReason::of(Why::hiddenProcesses)
                                                                               : std::optional<UnknownReason>();
        Verdict loops = Verdict::clear;
        // A process may hand its use to a child and end between our reading of the two: processes
        // that appear while we look are looked at too, until a listing shows none that is new. An id
        // the kernel handed out again since we read it names a new process.
        for (int pass = 0; pass < maxPasses; ++pass) {
            Read listed = Read::ok;
            const auto pids = listedProcesses(options_.procRoot, listed);
            if (!pids)
                return unknownFor(Why::processList);
            // Pinned before anything of it is read: what is read afterwards is its, while it lives. Its
            // namespace's link is read there too; the namespaces' tables are learnt after, in order. Each
            // is a few calls that wait on the kernel alone: a few threads share them out.
            const std::size_t listedCount = pids->size();
            std::vector<Pin> pinnedNow(listedCount);
            std::vector<char> looked(listedCount, 0), toRead(listedCount, 0);
            std::vector<std::pair<std::filesystem::path, Text>> threads(listedCount);
            std::atomic<std::size_t> held = pins_;
            workers_.share(listedCount, readersFor(listedCount), [&](std::size_t, std::size_t at) {
                const auto [pid, inode] = (*pids)[at];
                const auto known = examined_.find(pid);
                // Most are known by their folder's inode alone: a machine of thousands of processes (a
                // program's unreaped zombies) is listed again at the cost of the listing.
                if (pid <= 0
                    || (known != examined_.end()
                        && ((inode != 0 && inode == known->second.inode) || !ended(pid, known->second))))
                    return false;
                looked[at] = 1;
                const auto dir = processFolder(options_.procRoot, pid);
                pinnedNow[at] = pin(dir, held);
                pinnedNow[at].inode = inode;
                // One that appeared while we looked and is a zombie need not be read. (Its parent tells
                // nothing: an orphan's is whoever adopted it.)
                toRead[at] = pass == 0 || !endedWhole(dir);
                if (toRead[at])
                    threads[at] = MountSpaces::liveThread(dir, pinnedNow[at].entry.get());
                return false;
            });
            pins_ = held;
            std::vector<std::int32_t> fresh;
            // Every namespace's mounts are known before anything is placed against them.
            bool newSpace = false;
            for (std::size_t at = 0; at < listedCount; ++at) {
                if (!looked[at])
                    continue;
                const auto pid = (*pids)[at].pid;
                Pin& slot = examined_[pid];
                pins_ -= slot.entry ? 1 : 0;
                slot = std::move(pinnedNow[at]);
                if (!toRead[at])
                    continue;
                fresh.push_back(pid);
                newSpace = spaces_.learnOf(pid, threads[at].first, threads[at].second) || newSpace;
            }
            if (pass > 0 && fresh.empty()) {
                // A "no" stands only on a folder that held still while we looked, and on tables that held
                // still where anything was placed against them.
                if (regions_.targetMoved() || watch.disturbed()) {
                    changed_ = "the asked path, or a folder on it, moved";
                    return std::nullopt;
                }
                bool ownChanged = false;
                if (!tablesHeld(ownChanged))
                    return std::nullopt;
                // Loop devices' files are placed by our table.
                if (ownChanged)
                    loops = loopDevicesVerdict(spaces_, regions_);
                if (loops == Verdict::holds)
                    return Answer::known(true);
                if (unreadable)
                    return Answer::unknown(unreadable);
                if (loops == Verdict::failed)
                    return unknownFor(Why::overlay);
                return regions_.mountMayUseTarget() ? unknownFor(Why::overlay) : Answer::known(false);
            }

            if (pass == 0 || newSpace) {
                const auto before = regions_.signature();
                regions_.compute();
                // Places already judged were judged against the regions of then.
                if (pass > 0 && regions_.signature() != before) {
                    changed_ = "a mount namespace that started meanwhile shows the asked path otherwise";
                    return std::nullopt;
                }
            }
            if (regions_.mountUsesTarget())
                return Answer::known(true);
            // A disk image attached to a loop device, or a swap file in use, is held by the kernel, by no
            // process.
            if (pass == 0) {
                loops = loopDevicesVerdict(spaces_, regions_);
                const Verdict swaps = loops == Verdict::holds ? Verdict::clear : swapFilesVerdict(spaces_, regions_);
                if (swaps == Verdict::holds)
                    loops = swaps;
                take(loops, swaps);
            }
            if (loops == Verdict::holds)
                return Answer::known(true);

            std::int32_t failedProcess = 0;
            bool failedUnreadable = false;
            const Verdict verdict = readAll(fresh, failedProcess, failedUnreadable);
            if (verdict == Verdict::holds)
                return Answer::known(true);
            if (verdict == Verdict::failed && !unreadable)
                unreadable = unreadProcess(failedProcess, failedUnreadable);
            lastFresh_ = fresh.size();
        }
        auto reason = UnknownReason::of(Why::changing);
        reason.changed = "processes kept starting: " + std::to_string(lastFresh_) + " new in the last of "
            + std::to_string(maxPasses) + " listings";
        return Answer::unknown(std::move(reason));
    }

    // What overtook the last look, for the log.
    const std::string& changed() const { return changed_; }

private:
    using Why = UnknownReason::Kind;
    static constexpr int maxPasses = 64;

    // Tables that changed while the processes were read are read again, and only those: mounts and
    // namespaces that come and go where nothing was placed leave the look standing. Our own table tells
    // which processes are ours, by which another's is passed over: a change of it stands only where none was.
    bool tablesHeld(bool& ownChanged)
    {
        const auto before = regions_.signature();
        std::string what;
        if (!spaces_.rereadChanged(what, ownChanged) || (ownChanged && passedOver_)) {
            changed_ = what;
            return false;
        }
        if (what.empty())
            return true;
        regions_.compute();
        if (regions_.signature() != before) {
            changed_ = what + ", which now show the asked path otherwise";
            return false;
        }
        return true;
    }

    // Named for the user, who may close it and ask again.
    UnknownReason unreadProcess(std::int32_t pid, bool unreadable) const
    {
        const auto stat = readStat(processFolder(options_.procRoot, pid));
        return UnknownReason::of(unreadable ? Why::process : Why::processHolding, pid, stat ? stat->command : std::string());
    }

    // Reading a process is a few dozen small reads of /proc that wait on nothing but the kernel: on
    // a machine of many processes, a few readers share them out.
    static constexpr std::size_t manyProcesses = 64;
    static constexpr unsigned maxReaders = 4;

    // A process as it was read: its /proc entry held open, which the kernel empties once the process
    // is gone, whoever gets its id next; past the descriptors we may spare, its start time.
    struct Pin {
        FileDescriptor entry;
        std::optional<std::uint64_t> started;
        std::uint64_t inode = 0; // its folder's, as listed; 0 where the listing does not tell
    };

    // `held` counts the entries held open, against the budget.
    Pin pin(const std::filesystem::path& dir, std::atomic<std::size_t>& held) const
    {
        Pin pinned;
        if (held.fetch_add(1) < pinBudget_)
            pinned.entry = FileDescriptor(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!pinned.entry) {
            --held;
            pinned.started = startTime(dir);
        }
        return pinned;
    }

    bool ended(std::int32_t pid, const Pin& pinned) const
    {
        if (!pinned.entry)
            return startTime(processFolder(options_.procRoot, pid)) != pinned.started;
        struct stat tasks {};
        return ::fstatat(pinned.entry.get(), "task", &tasks, AT_SYMLINK_NOFOLLOW) != 0 && stateOf(errno) == Read::gone;
    }

    // stat's start time, in clock ticks since boot.
    static std::optional<std::uint64_t> startTime(const std::filesystem::path& processDir)
    {
        const auto stat = readStat(processDir);
        return stat ? stat->number<std::uint64_t>(22) : std::nullopt;
    }

    // A quarter of the descriptors the program may open, so that a machine of many processes never
    // starves the rest of the program of them.
    static std::size_t pinBudget()
    {
        rlimit limit {};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            return 256;
        return std::min<std::size_t>(limit.rlim_cur / 4, 16384);
    }

    std::size_t readersFor(std::size_t processes) const
    {
        const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
        // The test seams are called from one thread only.
        const bool share = processes >= manyProcesses && !options_.linkReadFault && !options_.followed;
        return share ? std::min<std::size_t>(maxReaders, cores) : 1;
    }

    // Holds when any process holds the asked folder, failed when any could not be placed.
    Verdict readAll(const std::vector<std::int32_t>& pids, std::int32_t& failedProcess, bool& failedUnreadable)
    {
        const std::size_t readers = readersFor(pids.size());
        while (helpers_.size() + 1 < readers)
            helpers_.push_back(
                std::make_unique<ProcessReader>(Question{options_, spaces_, regions_, asked_, real_, folder_, sockets_}));
        Tally tally;
        std::vector<std::int32_t> others;
        for (const auto pid : pids) {
            if (!ours(pid)) {
                others.push_back(pid);
                continue;
            }
            // What the readers of a question hold meanwhile (a folder of the asked path, a walk's
            // descriptors, a socket's file) is not the program's: its own process is read while no
            // reader of any question reads another.
            const std::unique_lock alone(readingOthers());
            const Verdict verdict = reader_.read(pid, true, &heldPins());
            if (tally.add(verdict, pid, reader_.refusedLast()))
                return Verdict::holds;
        }
        std::atomic<bool> passedOver = false;
        workers_.share(others.size(), readers, [&](std::size_t reader, std::size_t at) {
            const std::shared_lock reading(readingOthers());
            ProcessReader& read = reader == 0 ? reader_ : *helpers_[reader - 1];
            const Verdict verdict = read.read(others[at]);
            if (verdict == Verdict::clear && read.refusedLast())
                passedOver = true;
            return tally.add(verdict, others[at], read.refusedLast());
        });
        passedOver_ = passedOver_ || passedOver;
        failedProcess = tally.failedProcess();
        failedUnreadable = tally.failedUnreadable();
        return tally.verdict();
    }

    // The processes' entries this question holds open, in order: each stays open until the question ends.
    const std::vector<std::int32_t>& heldPins()
    {
        heldPins_.clear();
        for (const auto& [pid, pinned] : examined_)
            if (pinned.entry)
                heldPins_.push_back(pinned.entry.get());
        std::ranges::sort(heldPins_);
        return heldPins_;
    }

    static std::shared_mutex& readingOthers()
    {
        static std::shared_mutex mutex;
        return mutex;
    }

    // This very process, by the identity of the entry the /proc read shows for it (another process
    // namespace's may give its id to another), wherever that entry is listed from.
    bool ours(std::int32_t pid) const
    {
        if (pid != self_)
            return false;
        const auto listed = statusOf(processFolder(options_.procRoot, pid), FollowLinks::yes);
        const auto self = statusOf("/proc/self", FollowLinks::yes);
        return listed && self && FileIdentity::of(listed->stat) == FileIdentity::of(self->stat);
    }

    const ProcInspector::Options& options_;
    std::filesystem::path asked_;
    std::string real_;
    bool folder_;
    MountSpaces spaces_;
    UseRegions regions_;
    UnixSocketQueries sockets_;
    ProcessReader reader_;
    std::vector<std::unique_ptr<ProcessReader>> helpers_;
    std::map<std::int32_t, Pin> examined_;
    Workers workers_;
    std::vector<std::int32_t> heldPins_;
    std::size_t pins_ = 0;
    bool passedOver_ = false; // a process that refused us was passed over
    std::size_t lastFresh_ = 0;
    std::string changed_;
    const std::size_t pinBudget_ = pinBudget();
    const pid_t self_ = ::getpid();
};

} // namespace

ProcessQuery<bool> UseCheck::ask(const std::filesystem::path& path) const
{
    // Whatever the check meets (memory running out, a failure no rule foresaw), the question stays open.
    try {
        return askOnce(path);
    } catch (const std::exception&) {
        return unknownFor(UnknownReason::Kind::failure);
    }
}

ProcessQuery<bool> UseCheck::askOnce(const std::filesystem::path& path) const
{
    if (!path.is_absolute())
        return unknownFor(UnknownReason::Kind::notFound);
    const auto kind = OpenFileProbe::pathKind(path);
    if (kind != OpenFileProbe::PathKind::directory && kind != OpenFileProbe::PathKind::regularFile)
        return unknownFor(UnknownReason::Kind::notFound);
    // /proc names files by their real paths, so the question must use the real path too.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real)
        return unknownFor(UnknownReason::Kind::notFound);
    // A look that was overtaken by a change is taken again from the start, a few times at most.
    std::string changed;
    for (int look = 0; look < maxLooks; ++look) {
        Check check(options_, path, real.get(), kind == OpenFileProbe::PathKind::directory);
        if (const auto answer = check.run())
            return *answer;
        changed = check.changed();
    }
    auto reason = UnknownReason::of(UnknownReason::Kind::changing);
    reason.changed = std::move(changed);
    return ProcessQuery<bool>::unknown(std::move(reason));
}

} // namespace sorvaline
