#pragma once
// Work of many small independent pieces (processes, descriptors) shared out among a few threads, the
// caller's among them. A thread the system cannot start (a process limit reached) leaves fewer, down to
// the caller alone: the work is done either way.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sorvaline::inuse {

// Calls work(worker, index) for every index below `count`, each once, on up to `workers` threads side by
// side (the caller is worker 0), and returns once every call has ended. An index is no longer handed out
// once a call returned true (the answer is settled).
void shareOut(std::size_t count, std::size_t workers, const std::function<bool(std::size_t, std::size_t)>& work);

// The same threads for every share of one question's work: a thread just started waits its turn on a busy
// machine, while one woken from waiting runs soon. Started on first use; ended with the object.
class Workers {
public:
    Workers() = default;
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers();

    // As shareOut.
    void share(std::size_t count, std::size_t workers, const std::function<bool(std::size_t, std::size_t)>& work);

private:
    void serve(std::size_t worker);
    void take(std::size_t worker);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
    bool ending_ = false;
    std::size_t round_ = 0;
    std::size_t busy_ = 0;
    // The share under way.
    const std::function<bool(std::size_t, std::size_t)>* work_ = nullptr;
    std::size_t count_ = 0;
    std::size_t workers_ = 0;
    std::atomic<std::size_t> next_ = 0;
    std::atomic<bool> settled_ = false;
    std::exception_ptr failure_;
};

} // namespace sorvaline::inuse
