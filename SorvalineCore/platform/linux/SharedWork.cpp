#include "platform/linux/SharedWork.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace sorvaline::inuse {

void shareOut(std::size_t count, std::size_t workers, const std::function<bool(std::size_t, std::size_t)>& work)
{
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> settled = false;
    std::mutex failing;
    std::exception_ptr failure;
    // What a call throws on another thread is thrown again on the caller's, never left to end the program.
    const auto share = [&](std::size_t worker) {
        try {
            while (!settled) {
                const std::size_t at = next++;
                if (at >= count)
                    return;
                if (work(worker, at))
                    settled = true;
            }
        } catch (...) {
            settled = true;
            const std::lock_guard lock(failing);
            if (!failure)
                failure = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> threads;
        threads.reserve(workers);
        for (std::size_t worker = 1; worker < workers && worker < count; ++worker) {
            try {
                threads.emplace_back(share, worker);
            } catch (const std::system_error&) {
                break;
            }
        }
        share(0);
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace sorvaline::inuse
