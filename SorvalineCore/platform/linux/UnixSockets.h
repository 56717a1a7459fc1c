#pragma once
// Unix sockets by identity, for the in-use check: each network namespace's sockets asked of the kernel's
// diagnostics in that namespace, once per question, whichever reader meets them first.
#include "files/FileDescriptor.h"
#include "platform/linux/SocketDiagnostics.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace sorvaline::inuse {

// Shared by the readers of one question.
class UnixSocketQueries {
public:
    struct Found {
        proc::Read state = proc::Read::ok;
        std::optional<UnixSocket> socket; // none with ok: not a unix socket
        // With failed: a unix socket of a namespace we may not enter.
        bool unentered = false;
    };
    // The socket `inode` that the descriptor `link` of the thread `task` holds. A unix socket lives in the
    // namespace it was made in, which its holder may have left: ours is asked next. `fork`: a namespace
    // that only a forked child can enter is entered so, once per question.
    Found find(const std::filesystem::path& task, const std::filesystem::path& link, std::uint32_t inode, bool fork);

    // The socket files in the asked folder `real` (see socketFileInodes), read once per question, by the
    // first reader that needs them; null when they could not be read.
    const std::set<std::uint32_t>* socketFilesIn(const std::string& real);

private:
    struct Entered {
        FileDescriptor space; // held, so that the link's text keeps naming it
        FileDescriptor diagnostics;
        bool forked = false;
    };
    // The diagnostics socket of the namespace of `task`, made once; none when it cannot be entered.
    int diagnosticsIn(const std::filesystem::path& task, proc::Read& state, bool fork);
    int own(proc::Read& state);

    std::mutex mutex_;
    std::map<std::string, Entered> byNamespace_; // by the text of the namespace's link
    std::optional<FileDescriptor> own_;
    std::optional<proc::Text> ownKey_;
    // Each namespace's sockets, read whole once, by its diagnostics socket.
    std::map<int, std::optional<std::map<std::uint32_t, UnixSocket>>> tables_;
    std::mutex walking_;
    std::optional<std::optional<std::set<std::uint32_t>>> socketFiles_;
};

} // namespace sorvaline::inuse
