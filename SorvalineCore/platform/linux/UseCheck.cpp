#include "platform/linux/UseCheck.h"

#include "platform/linux/MountSpaces.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/ProcessReader.h"
#include "platform/linux/UseRegions.h"
#include "system/OpenFileProbe.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace sorvaline {

namespace {

using namespace proc;
using namespace inuse;

constexpr int maxLooks = 3;

// One in-use question.
class Check {
public:
    Check(const ProcInspector::Options& options, std::filesystem::path asked, std::string real, bool folder)
        : options_(options), asked_(std::move(asked)), real_(std::move(real)), folder_(folder), spaces_(options.procRoot),
          regions_(spaces_), reader_(options_, spaces_, regions_, asked_, real_, folder)
    {
    }

    // Nothing when a table read or the asked folder changed before the answer was "no".
    std::optional<ProcessQuery<bool>> run()
    {
        using Answer = ProcessQuery<bool>;
        if (!spaces_.learnOwn() || !regions_.placeTarget(real_, folder_))
            return Answer::unknown();

        std::set<std::int32_t> examined;
        bool unreadable = false;
        // A process may hand its use to a child and end between our reading of the two: processes
        // that appear while we look are looked at too, until a listing shows none that is new.
        for (int pass = 0; pass < maxPasses; ++pass) {
            Read listed = Read::ok;
            const auto pids = numberedEntries(options_.procRoot, listed);
            if (!pids)
                return Answer::unknown();
            std::vector<std::int32_t> fresh;
            for (const auto pid : *pids)
                if (pid > 0 && !examined.contains(pid))
                    fresh.push_back(pid);
            if (pass > 0 && fresh.empty()) {
                // A "no" stands only on tables and a folder that held still while we looked.
                if (spaces_.changed() || regions_.targetMoved())
                    return std::nullopt;
                return unreadable || regions_.mountMayUseTarget() ? Answer::unknown() : Answer::known(false);
            }

            // Every namespace's mounts are known before anything is placed against them.
            bool newSpace = false;
            for (const auto pid : fresh)
                newSpace = spaces_.learnOf(pid) || newSpace;
            if (pass == 0 || newSpace) {
                const auto before = regions_.signature();
                regions_.compute();
                // Places already judged were judged against the regions of then.
                if (pass > 0 && regions_.signature() != before)
                    return Answer::unknown();
            }
            if (regions_.mountUsesTarget())
                return Answer::known(true);

            examined.insert(fresh.begin(), fresh.end());
            const Verdict verdict = readAll(fresh);
            if (verdict == Verdict::holds)
                return Answer::known(true);
            if (verdict == Verdict::failed)
                unreadable = true;
        }
        return Answer::unknown();
    }

private:
    static constexpr int maxPasses = 64;
    // Reading a process is a few dozen small reads of /proc that wait on nothing but the kernel: on
    // a machine of many processes, a few readers share them out.
    static constexpr std::size_t manyProcesses = 64;
    static constexpr unsigned maxReaders = 4;

    // Holds when any process holds the asked folder, failed when any could not be placed.
    Verdict readAll(const std::vector<std::int32_t>& pids)
    {
        const unsigned readers = std::min(maxReaders, std::max(1u, std::thread::hardware_concurrency()));
        // The test seams are called from one thread only.
        if (pids.size() < manyProcesses || readers == 1 || options_.linkReadFault || options_.followed) {
            Verdict worst = Verdict::clear;
            for (const auto pid : pids) {
                const Verdict verdict = reader_.read(pid);
                if (verdict == Verdict::holds)
                    return verdict;
                if (verdict == Verdict::failed)
                    worst = verdict;
            }
            return worst;
        }
        while (helpers_.size() + 1 < readers)
            helpers_.push_back(std::make_unique<ProcessReader>(options_, spaces_, regions_, asked_, real_, folder_));
        std::atomic<std::size_t> next = 0;
        std::atomic<bool> holds = false;
        std::atomic<bool> failed = false;
        const auto share = [&](ProcessReader& reader) {
            while (!holds) {
                const std::size_t at = next++;
                if (at >= pids.size())
                    return;
                const Verdict verdict = reader.read(pids[at]);
                if (verdict == Verdict::holds)
                    holds = true;
                else if (verdict == Verdict::failed)
                    failed = true;
            }
        };
        {
            std::vector<std::jthread> threads;
            for (const auto& helper : helpers_)
                threads.emplace_back([&, reader = helper.get()] { share(*reader); });
            share(reader_);
        }
        return holds ? Verdict::holds : failed ? Verdict::failed : Verdict::clear;
    }

    const ProcInspector::Options& options_;
    std::filesystem::path asked_;
    std::string real_;
    bool folder_;
    MountSpaces spaces_;
    UseRegions regions_;
    ProcessReader reader_;
    std::vector<std::unique_ptr<ProcessReader>> helpers_;
};

} // namespace

ProcessQuery<bool> UseCheck::ask(const std::filesystem::path& path) const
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
    // A look that was overtaken by a change is taken again from the start, a few times at most.
    for (int look = 0; look < maxLooks; ++look)
        if (const auto answer = Check(options_, path, real.get(), kind == OpenFileProbe::PathKind::directory).run())
            return *answer;
    return Answer::unknown();
}

} // namespace sorvaline
