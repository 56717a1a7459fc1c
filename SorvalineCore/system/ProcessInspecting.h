#pragma once
// Read-only questions about running applications, processes and open files.
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace sorvaline {

// An answer that may be unknown; unknown never means no.
template <typename T>
class ProcessQuery {
public:
    static ProcessQuery known(T value) { return ProcessQuery(std::move(value)); }
    static ProcessQuery unknown() { return ProcessQuery(); }

    bool isKnown() const { return value_.has_value(); }
    bool isUnknown() const { return !value_.has_value(); }
    const std::optional<T>& value() const { return value_; }

    template <typename F>
    auto map(F&& transform) const -> ProcessQuery<std::invoke_result_t<F, const T&>>
    {
        using U = std::invoke_result_t<F, const T&>;
        if (!value_)
            return ProcessQuery<U>::unknown();
        return ProcessQuery<U>::known(transform(*value_));
    }

    template <typename F>
    auto flatMap(F&& transform) const -> std::invoke_result_t<F, const T&>
    {
        using Q = std::invoke_result_t<F, const T&>;
        if (!value_)
            return Q::unknown();
        return transform(*value_);
    }

    static ProcessQuery<std::vector<T>> all(const std::vector<ProcessQuery>& answers)
    {
        std::vector<T> values;
        values.reserve(answers.size());
        for (const auto& a : answers) {
            if (!a.value_)
                return ProcessQuery<std::vector<T>>::unknown();
            values.push_back(*a.value_);
        }
        return ProcessQuery<std::vector<T>>::known(std::move(values));
    }

    bool operator==(const ProcessQuery&) const = default;

private:
    ProcessQuery() = default;
    explicit ProcessQuery(T value) : value_(std::move(value)) {}
    std::optional<T> value_;
};

struct ProcessEntry {
    std::int32_t pid = 0;
    QString path; // the command path as the process table lists it
    bool operator==(const ProcessEntry&) const = default;
};

struct RunningApp {
    std::optional<QString> bundleID;
    QString name;
    std::int32_t pid = 0;
    bool operator==(const RunningApp&) const = default;
};

// Synchronous and safe from several threads; a call may block while a system tool runs.
class ProcessInspecting {
public:
    virtual ~ProcessInspecting() = default;

    virtual std::vector<RunningApp> runningApps() const = 0;
    // Whether some process's command path contains the fragment (case-sensitive); empty gives known false.
    virtual ProcessQuery<bool> processPaths(const QString& fragment) const = 0;
    // Ids of the processes whose command path contains the fragment, in process-table order.
    virtual ProcessQuery<std::vector<std::int32_t>> processes(const QString& fragment) const = 0;
    // Files the process holds open; a process that is gone gives known empty.
    virtual ProcessQuery<std::vector<std::filesystem::path>> openPaths(std::int32_t pid) const = 0;
    virtual ProcessQuery<std::optional<std::filesystem::path>> workingDirectories(std::int32_t pid) const = 0;
    // Whether any process holds the file, or anything inside the folder, open.
    virtual ProcessQuery<bool> pidsUsing(const std::filesystem::path& path) const = 0;
};

} // namespace sorvaline
