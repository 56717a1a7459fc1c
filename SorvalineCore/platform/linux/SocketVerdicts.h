#pragma once
// The in-use check's verdict on a unix socket a process holds: it lies where its file lies, wherever that
// file was moved after bind; a socket bound to no file, or whose file was removed, lies nowhere. Its
// address is the socket's own word, read from a copy of it; a table's line only where it can be no other's.
#include "platform/linux/Question.h"
#include "platform/linux/UnixSockets.h"
#include "platform/linux/Verdict.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace sorvaline::inuse {

// One per reader: what it learnt is kept for the rest of the question.
class SocketVerdicts {
public:
    explicit SocketVerdicts(const Question& question)
        : spaces_(question.spaces), regions_(question.regions), real_(question.real), folder_(question.folder),
          sockets_(question.sockets)
    {
    }

    // The socket `name` ("socket:[N]") that the descriptor `link` of a thread holds.
    Verdict judge(const std::filesystem::path& link, const std::string& name);

private:
    Verdict boundFileOf(const std::filesystem::path& link, const UnixSocket& socket);
    std::optional<Verdict> byKernel(const std::filesystem::path& link, std::uint32_t inode) const;
    std::optional<Verdict> openedByKernel(const std::filesystem::path& link, std::uint32_t inode,
                                          std::optional<std::uint32_t> fileInode) const;
    Verdict byText(const std::filesystem::path& link, std::uint32_t inode);
    Verdict byName(const std::filesystem::path& task, const std::string& name) const;
    Verdict byListing(const proc::Identity& file);
    std::optional<Verdict> placed(int fd) const;

    const MountSpaces& spaces_;
    const UseRegions& regions_;
    const std::string& real_;
    bool folder_;
    UnixSocketQueries& sockets_;
    // Where each bound socket's file lies: a server's accepted connections all name its file.
    std::map<std::pair<dev_t, ino_t>, Verdict> known_;
};

} // namespace sorvaline::inuse
