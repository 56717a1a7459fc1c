/*
 * Turns read results into verdicts and folds many verdicts into one, either by rank in a plain
 * variable or through atomic flags that are only ever raised, so threads may report in any order.
 */
#include "platform/linux/Verdict.h"

namespace sorvaline::inuse {

Verdict verdictOf(proc::Read state)
{
    switch (state) {
    case proc::Read::ok:
    case proc::Read::gone:
        return Verdict::clear;
    case proc::Read::refused:
        return Verdict::refused;
    case proc::Read::failed:
        break;
    }
    // Also reached by a state that has no case above, so an unexpected result never passes as
    // clear.
    return Verdict::failed;
}

void take(Verdict& worst, Verdict verdict)
{
    if (verdict == Verdict::failed || (verdict == Verdict::refused && worst != Verdict::failed))
        worst = verdict;
}

bool Tally::add(Verdict verdict)
{
    if (verdict == Verdict::holds)
        holds_ = true;
    else if (verdict == Verdict::failed)
        failed_ = true;
    else if (verdict == Verdict::refused)
        refused_ = true;
    // Reads the shared flag, not this verdict, so a hold found by one thread stops the others too.
    return holds_;
}

bool Tally::add(Verdict verdict, std::int32_t pid, bool unreadable)
{
    std::int32_t none = 0;
    // The exchange succeeds only while the field is 0: if 40 fails and then 7, 40 stays.
    if (verdict == Verdict::failed && failedProcess_.compare_exchange_strong(none, pid))
        failedUnreadable_ = unreadable;
    return add(verdict);
}

} // namespace sorvaline::inuse
