#pragma once
// The in-use check's rules for whoever cannot be read: a process the kernel does not let us inspect, and
// an asker that cannot see every process. lsof passes over another user's process of our own namespace;
// anything else that may hold the asked file or folder makes the answer unknown.
#include "platform/linux/Question.h"
#include "platform/linux/Verdict.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace sorvaline::inuse {

class RefusedProcesses {
public:
    explicit RefusedProcesses(const Question& question) : q_(question) {}

    // A process whose namespace, threads or links were refused: "failed" where it may hold the asked file
    // or folder, else "clear".
    Verdict judge(const std::filesystem::path& processDir);

    // Whether the listing of `procRoot` shows every process of the machine: not when it is the /proc of a
    // process namespace of the asker's own (a sandboxed application's), nor when it hides other users'
    // processes (hidepid) from an asker it does not exempt. A folder that is no /proc shows what it shows.
    static bool showsEveryProcess(const std::filesystem::path& procRoot, const MountSpaces& spaces);

private:
    bool containerMayHold(const std::filesystem::path& processDir, bool& apart);
    proc::Text foreignTable(const std::filesystem::path& processDir) const;
    bool ownDumpable(const std::filesystem::path& processDir, const std::vector<std::uint64_t>& uids) const;
    bool namedOnCommandLine(const std::filesystem::path& processDir, const std::vector<std::uint64_t>& uids) const;

    Question q_;
    // Whether a table we may read is another namespace's that reaches nothing that may be the asked folder,
    // and whether it shows the asked folder, by its text.
    std::map<std::string, std::pair<bool, bool>> tablesShowingTarget_;
};

} // namespace sorvaline::inuse
