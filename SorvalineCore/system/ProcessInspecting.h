#pragma once
// Read-only questions about running applications, processes and open files.
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace sorvaline {

// Why an answer is unknown, so that the user can be told what stood in the way.
struct UnknownReason {
    enum class Kind {
        process,         // a process could not be read
        processHolding,  // something a process holds could not be placed
        hiddenProcesses, // the system hides some processes from us
        noWatch,         // the asked place could not be watched for changes while checked
        processList,     // the list of processes could not be read
        mounts,          // the mount tables could not be read, or the asked place not found among them
        overlay,         // a mount may be built on the asked place, and its folders could not be checked
        changing,        // processes, mounts or the asked place kept changing while checked
        notFound,        // the asked place is no file or folder that can be reached
        failure,         // the check stopped on an error no rule foresaw
    };
    Kind kind = Kind::process;
    std::int32_t pid = 0; // for a process
    std::string command;  // its command name as the kernel keeps it, when known
    std::string changed;  // what kept changing, for the log
    static UnknownReason of(Kind kind, std::int32_t pid = 0, std::string command = {})
    {
        UnknownReason reason;
        reason.kind = kind;
        reason.pid = pid;
        reason.command = std::move(command);
        return reason;
    }
    bool operator==(const UnknownReason&) const = default;
};

// An answer that may be unknown; unknown never means no. An unknown answer may say why.
template <typename T>
class ProcessQuery {
public:
    static ProcessQuery known(T value) { return ProcessQuery(std::move(value)); }
    static ProcessQuery unknown() { return ProcessQuery(); }
    static ProcessQuery unknown(std::optional<UnknownReason> reason)
    {
        ProcessQuery answer;
        answer.reason_ = std::move(reason);
        return answer;
    }

    bool isKnown() const { return value_.has_value(); }
    bool isUnknown() const { return !value_.has_value(); }
    const std::optional<T>& value() const { return value_; }
    const std::optional<UnknownReason>& reason() const { return reason_; }

    template <typename F>
    auto map(F&& transform) const -> ProcessQuery<std::invoke_result_t<F, const T&>>
    {
        using U = std::invoke_result_t<F, const T&>;
        if (!value_)
            return ProcessQuery<U>::unknown(reason_);
        return ProcessQuery<U>::known(transform(*value_));
    }

    template <typename F>
    auto flatMap(F&& transform) const -> std::invoke_result_t<F, const T&>
    {
        using Q = std::invoke_result_t<F, const T&>;
        if (!value_)
            return Q::unknown(reason_);
        return transform(*value_);
    }

    static ProcessQuery<std::vector<T>> all(const std::vector<ProcessQuery>& answers)
    {
        std::vector<T> values;
        values.reserve(answers.size());
        for (const auto& a : answers) {
            if (!a.value_)
                return ProcessQuery<std::vector<T>>::unknown(a.reason_);
            values.push_back(*a.value_);
        }
        return ProcessQuery<std::vector<T>>::known(std::move(values));
    }

    // Answers are equal by what they know: the reason only tells why one is unknown.
    bool operator==(const ProcessQuery& other) const { return value_ == other.value_; }

private:
    ProcessQuery() = default;
    explicit ProcessQuery(T value) : value_(std::move(value)) {}
    std::optional<T> value_;
    std::optional<UnknownReason> reason_;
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
    // Whether any process holds the file, or anything inside the folder, open; unknown says why where
    // it can, naming a process that could not be read.
    virtual ProcessQuery<bool> pidsUsing(const std::filesystem::path& path) const = 0;
};

} // namespace sorvaline
