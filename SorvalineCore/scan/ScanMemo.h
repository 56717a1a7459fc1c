#pragma once
// What several sources of one scan work out alike (such as the walk of the home for projects): the first
// to ask works it out while the others wait for its answer, so that a scan reads it once. Thread-safe;
// one per scan, since a later scan must read again.
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <utility>

namespace sorvaline {

class ScanMemo {
public:
    // The value under `key`, made by `make` for the first caller; a failure of `make` reaches every caller.
    template <typename T>
    std::shared_ptr<const T> once(const std::string& key, const std::function<T()>& make)
    {
        std::promise<std::shared_ptr<const void>> promise;
        std::shared_future<std::shared_ptr<const void>> answer;
        bool first = false;
        {
            std::lock_guard lock(mutex_);
            const auto [found, inserted] = answers_.try_emplace({std::type_index(typeid(T)), key});
            if (inserted) {
                found->second = promise.get_future().share();
                first = true;
            }
            answer = found->second;
        }
        if (first) {
            try {
                promise.set_value(std::make_shared<const T>(make()));
            } catch (...) {
                promise.set_exception(std::current_exception());
            }
        }
        return std::static_pointer_cast<const T>(answer.get());
    }

private:
    std::mutex mutex_;
    std::map<std::pair<std::type_index, std::string>, std::shared_future<std::shared_ptr<const void>>> answers_;
};

} // namespace sorvaline
