#pragma once
// Work of many small independent pieces (processes, descriptors) shared out among a few threads, the
// caller's among them. A thread the system cannot start (a process limit reached) leaves fewer, down to
// the caller alone: the work is done either way.
#include <cstddef>
#include <functional>

namespace sorvaline::inuse {

// Calls work(worker, index) for every index below `count`, each once, on up to `workers` threads side by
// side (the caller is worker 0), and returns once every call has ended. An index is no longer handed out
// once a call returned true (the answer is settled).
void shareOut(std::size_t count, std::size_t workers, const std::function<bool(std::size_t, std::size_t)>& work);

} // namespace sorvaline::inuse
