#pragma once
// What the in-use check learns from one thing a process holds, and how many such verdicts add up.
#include "platform/linux/ProcFiles.h"

#include <atomic>
#include <cstdint>

namespace sorvaline::inuse {

// holds: the process holds the asked file or something in the asked folder; clear: it holds nothing
// there, or it went away; refused: the kernel does not let us inspect the process; failed: what it
// holds could not be placed.
enum class Verdict { holds, clear, refused, failed };

Verdict verdictOf(proc::Read state);

// The worse of two verdicts short of "holds": a failure outweighs a refusal.
void take(Verdict& worst, Verdict verdict);

// Verdicts gathered from readers on several threads: "holds" as soon as any holds.
class Tally {
public:
    // True once anything holds: no more need be read.
    bool add(Verdict verdict);
    // The same, keeping the first process whose verdict failed, to name it to the user, and whether it
    // failed because it could not be read at all.
    bool add(Verdict verdict, std::int32_t pid, bool unreadable = false);
    bool holds() const { return holds_; }
    // The first process that failed, or 0.
    std::int32_t failedProcess() const { return failedProcess_; }
    bool failedUnreadable() const { return failedUnreadable_; }
    bool refused() const { return refused_; }
    // "holds", else "failed" when anything failed, else "clear"; a refusal is told apart by refused().
    Verdict verdict() const { return holds_ ? Verdict::holds : failed_ ? Verdict::failed : Verdict::clear; }

private:
    std::atomic<bool> holds_ = false;
    std::atomic<bool> failed_ = false;
    std::atomic<bool> refused_ = false;
    std::atomic<std::int32_t> failedProcess_ = 0;
    std::atomic<bool> failedUnreadable_ = false;
};

} // namespace sorvaline::inuse
