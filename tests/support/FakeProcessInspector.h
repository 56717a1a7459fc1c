/*
 * Answers questions about processes from data a test has stored, without looking at the real
 * system. Setters replace stored answers; each question method takes the lock, counts the question
 * and then picks its answer, an entry stored for that exact question coming first. The open paths
 * stored per process serve two questions, since pidsUsing searches them as well. One mutex guards
 * all the state, and answers leave as copies, so a test may change the setup between questions or
 * from another thread.
 */
#pragma once
// A configurable ProcessInspecting for tests: a process table, open files and working folders per
// process, per-question overrides (for unknown answers), and a count of every question asked.
#include "system/ProcessInspecting.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorvaline::test {

// Unless overridden: processPaths and processes search the table; openPaths and workingDirectories
// answer known empty for a process without an entry; pidsUsing is known true when some known open
// path lies at or under the path, else known false. Safe to call from several threads at once.
class FakeProcessInspector : public ProcessInspecting {
public:
    // Has one value for each question method and serves as the key of the counters.
    enum class Question { runningApps, processPaths, processes, openPaths, workingDirectories, pidsUsing };

    void setRunningApps(std::vector<RunningApp> apps) { locked([&] { apps_ = std::move(apps); }); }
    // Replaces the whole table; a second call does not add to the first.
    void setProcessTable(std::vector<ProcessEntry> table) { locked([&] { table_ = std::move(table); }); }
    // Makes every table question (processPaths, processes) unknown, as when ps cannot run.
    void setProcessTableUnknown(bool unknown = true) { locked([&] { tableUnknown_ = unknown; }); }
    // The override applies only when the question's fragment equals this one: an answer for "dock"
    // is not used for "docker". It also wins over an unknown table. Setting it again replaces the
    // earlier answer.
    void setProcessPathsAnswer(const QString& fragment, ProcessQuery<bool> answer)
    {
        locked([&] { processPathsOverride_.insert_or_assign(fragment, std::move(answer)); });
    }
    void setProcessesAnswer(const QString& fragment, ProcessQuery<std::vector<std::int32_t>> answer)
    {
        locked([&] { processesOverride_.insert_or_assign(fragment, std::move(answer)); });
    }
    // A known list stored here also makes pidsUsing find these paths.
    void setOpenPaths(std::int32_t pid, ProcessQuery<std::vector<std::filesystem::path>> answer)
    {
        locked([&] { openPaths_.insert_or_assign(pid, std::move(answer)); });
    }
    // A known answer may still hold no folder, which differs from an unknown answer. Folders set
    // here play no part in pidsUsing.
    void setWorkingDirectory(std::int32_t pid, ProcessQuery<std::optional<std::filesystem::path>> answer)
    {
        locked([&] { workingDirectories_.insert_or_assign(pid, std::move(answer)); });
    }
    // The key is the path's text, so "/a/b" and "/a//b" are separate entries, although comparing
    // them as paths would call them equal.
    void setPidsUsingAnswer(const std::filesystem::path& path, ProcessQuery<bool> answer)
    {
        locked([&] { pidsUsingOverride_.insert_or_assign(path.native(), std::move(answer)); });
    }
    // Answer for every pidsUsing question without an override (for example unknown).
    void setPidsUsingDefault(std::optional<ProcessQuery<bool>> answer)
    {
        // While set, this replaces the search through open paths, even where a path would match.
        // Passing nullopt brings the search back.
        locked([&] { pidsUsingDefault_ = std::move(answer); });
    }

    int count(Question question) const
    {
        std::lock_guard lock(mutex_);
        // A lookup with find, so asking for a count adds no entry; a question never asked gives 0.
        const auto it = counts_.find(question);
        return it == counts_.end() ? 0 : it->second;
    }
    // Lists the paths in the order asked, with repeats, including those answered by an override or
    // the default.
    std::vector<std::filesystem::path> pidsUsingAsked() const
    {
        std::lock_guard lock(mutex_);
        return pidsUsingAsked_;
    }

    std::vector<RunningApp> runningApps() const override
    {
        std::lock_guard lock(mutex_);
        ++counts_[Question::runningApps];
        return apps_;
    }

    ProcessQuery<bool> processPaths(const QString& fragment) const override
    {
        std::lock_guard lock(mutex_);
        // Counted before an answer is chosen, so overridden and unknown answers count too.
        ++counts_[Question::processPaths];
        if (const auto it = processPathsOverride_.find(fragment); it != processPathsOverride_.end())
            return it->second;
        // Each string contains the empty string, so without this check the first table entry would
        // match. It comes before the unknown check, so an empty fragment gets a known answer even
        // when the table is unknown.
        if (fragment.isEmpty())
            return ProcessQuery<bool>::known(false);
        if (tableUnknown_)
            return ProcessQuery<bool>::unknown();
        for (const auto& entry : table_)
            if (entry.path.contains(fragment))
                return ProcessQuery<bool>::known(true);
        return ProcessQuery<bool>::known(false);
    }

    ProcessQuery<std::vector<std::int32_t>> processes(const QString& fragment) const override
    {
        std::lock_guard lock(mutex_);
        ++counts_[Question::processes];
        if (const auto it = processesOverride_.find(fragment); it != processesOverride_.end())
            return it->second;
        if (fragment.isEmpty())
            return ProcessQuery<std::vector<std::int32_t>>::known({});
        if (tableUnknown_)
            return ProcessQuery<std::vector<std::int32_t>>::unknown();
        // Pids come in table order. No match gives a known empty list, not an unknown answer.
        std::vector<std::int32_t> pids;
        for (const auto& entry : table_)
            if (entry.path.contains(fragment))
                pids.push_back(entry.pid);
        return ProcessQuery<std::vector<std::int32_t>>::known(std::move(pids));
    }

    ProcessQuery<std::vector<std::filesystem::path>> openPaths(std::int32_t pid) const override
    {
        std::lock_guard lock(mutex_);
        ++counts_[Question::openPaths];
        if (const auto it = openPaths_.find(pid); it != openPaths_.end())
            return it->second;
        return ProcessQuery<std::vector<std::filesystem::path>>::known({});
    }

    ProcessQuery<std::optional<std::filesystem::path>> workingDirectories(std::int32_t pid) const override
    {
        std::lock_guard lock(mutex_);
        ++counts_[Question::workingDirectories];
        if (const auto it = workingDirectories_.find(pid); it != workingDirectories_.end())
            return it->second;
        return ProcessQuery<std::optional<std::filesystem::path>>::known(std::nullopt);
    }

    ProcessQuery<bool> pidsUsing(const std::filesystem::path& path) const override
    {
        std::lock_guard lock(mutex_);
        ++counts_[Question::pidsUsing];
        pidsUsingAsked_.push_back(path);
        if (const auto it = pidsUsingOverride_.find(path.native()); it != pidsUsingOverride_.end())
            return it->second;
        if (pidsUsingDefault_)
            return *pidsUsingDefault_;
        const std::string& root = path.native();
        for (const auto& [pid, answer] : openPaths_) {
            // A process whose open paths are unknown is passed over, so it neither counts as a
            // user of the path nor makes the whole answer unknown.
            if (!answer.value())
                continue;
            for (const auto& open : *answer.value()) {
                const std::string& p = open.native();
                // The slash test keeps siblings out. For the root "/a/b", "/a/b/c" has a slash at
                // index 4 and matches, while "/a/bc" has a "c" there and does not.
                if (p == root || (p.size() > root.size() && p.starts_with(root) && p[root.size()] == '/'))
                    return ProcessQuery<bool>::known(true);
            }
        }
        return ProcessQuery<bool>::known(false);
    }

private:
    // Runs the change while holding the mutex, which is not recursive: a change that called a
    // public method of this object would deadlock.
    template <typename F>
    void locked(F&& change)
    {
        std::lock_guard lock(mutex_);
        change();
    }

    // Mutable, like the counters and the log, because the question methods are const yet must lock
    // and record.
    mutable std::mutex mutex_;
    mutable std::map<Question, int> counts_;
    mutable std::vector<std::filesystem::path> pidsUsingAsked_;
    std::vector<RunningApp> apps_;
    std::vector<ProcessEntry> table_;
    // Kept apart from the table, so clearing the flag brings the stored entries back.
    bool tableUnknown_ = false;
    std::map<QString, ProcessQuery<bool>> processPathsOverride_;
    std::map<QString, ProcessQuery<std::vector<std::int32_t>>> processesOverride_;
    std::map<std::int32_t, ProcessQuery<std::vector<std::filesystem::path>>> openPaths_;
    std::map<std::int32_t, ProcessQuery<std::optional<std::filesystem::path>>> workingDirectories_;
    std::map<std::string, ProcessQuery<bool>> pidsUsingOverride_;
    std::optional<ProcessQuery<bool>> pidsUsingDefault_;
};

} // namespace sorvaline::test
