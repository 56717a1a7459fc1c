#pragma once
// The reading of one process for the in-use check: each thread's working and root folder, its program,
// every descriptor and mapped file, each placed against the regions that show the asked file or folder.
#include "platform/linux/ProcInspector.h"
#include "platform/linux/RefusedProcesses.h"
#include "platform/linux/SocketVerdicts.h"
#include "platform/linux/UseRegions.h"
#include "platform/linux/Verdict.h"

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace sorvaline::inuse {

class ProcessReader {
public:
    explicit ProcessReader(const Question& question)
        : options_(question.options), spaces_(question.spaces), regions_(question.regions), asked_(question.asked),
          real_(question.real), folder_(question.folder), refused_(question), socketQueries_(question.sockets), sockets_(question)
    {
    }

    // Never "refused": a process we may not inspect is passed over, or unknown when it may hold the
    // asked file. `own`: the program's own process, read by this reader only, none of its helpers, and
    // without the descriptors the questions hold open. `held`: descriptors, in order, that this question
    // holds open from before the read until after it, so that their numbers name nothing else meanwhile
    // and need not be read.
    Verdict read(std::int32_t pid, bool own = false, const std::vector<std::int32_t>* held = nullptr);
    // Whether the last read ended on the kernel refusing to let the process be read, rather than on
    // something it holds that could not be placed.
    bool refusedLast() const { return refusedLast_; }

private:
    Verdict refusal(const std::filesystem::path& dir);
    bool refusedLast_ = false;
    // A descriptor's entry in its thread's open fd and fdinfo folders.
    struct DescriptorEntry {
        int links = -1;
        int infos = -1;
        const char* name = nullptr;
    };
    proc::Text readName(const std::filesystem::path& link, const DescriptorEntry* entry = nullptr) const;

    static constexpr std::size_t manyDescriptors = 512;
    static constexpr std::size_t descriptorReaders = 4;
    std::pair<Verdict, bool> descriptors(const std::filesystem::path& task, const std::vector<std::int32_t>& fds);
    // `followed`: what the link led to, where it was followed.
    Verdict link(const std::filesystem::path& link, const std::filesystem::path& fdinfo, bool* gone = nullptr,
                 const DescriptorEntry* entry = nullptr, std::optional<Located>* followed = nullptr);
    Verdict linkOnce(const std::filesystem::path& link, const std::filesystem::path& fdinfo, bool* gone,
                     const DescriptorEntry* entry, std::optional<Located>* followed);
    Verdict unnamed(const std::filesystem::path& link, const std::filesystem::path& fdinfo, const std::string& name);
    Verdict placedAt(const FileDescriptor& fd) const;
    std::expected<Located, Verdict> follow(const std::filesystem::path& link) const;
    std::optional<Verdict> byDescriptorMount(const proc::Text& name, const std::filesystem::path& fdinfo,
                                             const DescriptorEntry* entry) const;
    std::optional<Verdict> byIdentity(const Located& located) const;
    Verdict onListedMount(const MountTable::Entry& mount, const proc::Text& name, const std::filesystem::path& link,
                          const Located& located) const;
    Verdict onUnlistedMount(const proc::Text& name, const std::filesystem::path& link, const Located& located) const;
    std::optional<Verdict> reopened(const std::filesystem::path& link, const Located& located) const;
    // Holds in a region; failed on an overlay whose folders cannot be placed; else clear.
    std::optional<Verdict> placedVerdict(const MountTable::Entry& mount, const std::string& name) const;
    Verdict walkUp(const std::filesystem::path& link) const;

    // `program`: the file of the process's program, where its link placed it clear of every region.
    Verdict mapped(const std::string& maps, const Space* space, const std::optional<proc::Identity>& program);
    Verdict mappedFile(const proc::MappedFile& file, const Space* space);
    std::optional<Verdict> foundAgain(const std::vector<std::string>& forms, const Space* space,
                                      const std::function<bool(const Located&, dev_t)>& same) const;

    const ProcInspector::Options& options_;
    const MountSpaces& spaces_;
    const UseRegions& regions_;
    const std::filesystem::path& asked_;
    const std::string& real_;
    bool folder_;
    const Space* space_ = nullptr; // the namespace of the process being read, when known
    bool own_ = false;
    const std::vector<std::int32_t>* held_ = nullptr;
    std::map<std::tuple<const Space*, dev_t, ino_t, std::vector<std::string>>, Verdict> mappedVerdicts_;
    mutable std::set<int> handlesRefused_; // mounts the kernel gave us no file by its handle through
    RefusedProcesses refused_;
    UnixSocketQueries& socketQueries_;
    SocketVerdicts sockets_;
    std::vector<std::unique_ptr<ProcessReader>> helpers_; // for a thread of many descriptors
};

} // namespace sorvaline::inuse
