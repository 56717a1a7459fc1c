#pragma once
// Why a git check did not give an answer; callers word each case themselves.
namespace sorvaline {

enum class GitError {
    notInstalled,     // git cannot be run, or did not finish in time
    failed,           // a command that had to succeed exited non-zero
    runsRepoCommands, // the repository's own settings would run commands during a check
    hasSubmodules,    // submodules, or an index that cannot be read with certainty
};

} // namespace sorvaline
