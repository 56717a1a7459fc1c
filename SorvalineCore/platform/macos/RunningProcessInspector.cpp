/*
 * Answers questions about running processes by running ps or lsof through the injected capture
 * function and parsing the text that comes back. Every query separates a known answer, which may
 * be empty, from unknown, so that a failed tool does not read as "nobody uses this". Queries about
 * a single process also consult the liveness test when lsof fails. The capture and liveness
 * functions are called without a test for emptiness, so both must be supplied; the free functions
 * at the end have matching signatures.
 */
#include "platform/macos/RunningProcessInspector.h"

#include "system/ChildProcess.h"
#include "system/ProcessShellRunner.h"
#include "system/ProcessText.h"

#include <cerrno>
#include <csignal>

namespace sorvaline {

namespace {

const std::string ps = "/bin/ps";
const std::string lsof = "/usr/sbin/lsof";

// A tool that never ends would hold its caller for ever; past this bound its answer is unknown.
// lsof +D over a large folder is the slowest query and finishes well inside it.
constexpr ChildProcess::Seconds toolTimeBound{120.0};

std::filesystem::path pathOf(const QString& text)
{
    return std::filesystem::path(text.toStdString());
}

std::string decimal(std::int32_t pid)
{
    return std::to_string(pid);
}

} // namespace

RunningProcessInspector::RunningProcessInspector(Capture capture, IsAlive isAlive, RunningApps runningApps)
    : capture_(std::move(capture)), isAlive_(std::move(isAlive)), runningApps_(std::move(runningApps))
{
}

std::vector<RunningApp> RunningProcessInspector::runningApps() const
{
    return runningApps_ ? runningApps_() : std::vector<RunningApp>{};
}

ProcessQuery<bool> RunningProcessInspector::processPaths(const QString& fragment) const
{
    // An empty fragment counts as matching nothing, and ps is not run for it.
    if (fragment.isEmpty())
        return ProcessQuery<bool>::known(false);
    // The "=" after the column name suppresses the ps header, so no heading can be mistaken for a
    // process path.
    const auto output = capture_(ps, {"-axo", "comm="});
    if (!output || output->status != 0)
        return ProcessQuery<bool>::unknown();
    for (const auto& line : ProcessText::lines(output->stdout_)) {
        const QString path = ProcessText::trimmed(line);
        if (!path.isEmpty() && ProcessText::containsFragment(path, fragment))
            return ProcessQuery<bool>::known(true);
    }
    return ProcessQuery<bool>::known(false);
}

std::vector<ProcessEntry> RunningProcessInspector::parseProcessTable(const QString& output)
{
    std::vector<ProcessEntry> entries;
    for (const auto& raw : ProcessText::lines(output)) {
        const QString line = ProcessText::trimmed(raw);
        // Only the first space separates the columns, so a path with spaces stays whole: " 412
        // /opt/My Tool" gives 412 and "/opt/My Tool". Trimming first removes the padding before
        // the id, which would otherwise put a space at position 0 and drop the row.
        const qsizetype space = line.indexOf(u' ');
        if (space <= 0)
            continue;
        const auto pid = ProcessText::parseProcessID(line.first(space));
        if (!pid)
            continue;
        const QString path = ProcessText::trimmed(line.sliced(space));
        if (path.isEmpty())
            continue;
        entries.push_back({*pid, path});
    }
    return entries;
}

ProcessQuery<std::vector<std::int32_t>> RunningProcessInspector::processes(const QString& fragment) const
{
    using Answer = ProcessQuery<std::vector<std::int32_t>>;
    // As in processPaths, an empty fragment selects no process instead of all of them.
    if (fragment.isEmpty())
        return Answer::known({});
    const auto output = capture_(ps, {"-axo", "pid=,comm="});
    if (!output || output->status != 0)
        return Answer::unknown();
    std::vector<std::int32_t> pids;
    for (const auto& entry : parseProcessTable(output->stdout_))
        if (ProcessText::containsFragment(entry.path, fragment))
            pids.push_back(entry.pid);
    return Answer::known(std::move(pids));
}

ProcessQuery<std::vector<std::filesystem::path>> RunningProcessInspector::openPaths(std::int32_t pid) const
{
    using Answer = ProcessQuery<std::vector<std::filesystem::path>>;
    const auto output = capture_(lsof, {"-p", decimal(pid), "-Fn"});
    if (!output)
        return Answer::unknown();
    // A failing status may only mean that the process ended before lsof looked. Liveness is
    // therefore asked after the run: a process that is gone holds nothing open, while one still
    // there leaves the question unsettled.
    if (output->status != 0)
        return isAlive_(pid) ? Answer::unknown() : Answer::known({});
    std::vector<std::filesystem::path> paths;
    for (const auto& line : ProcessText::lines(output->stdout_))
        if (line.startsWith(QStringLiteral("n/")))
            paths.push_back(pathOf(line.sliced(1)));
    return Answer::known(std::move(paths));
}

ProcessQuery<std::optional<std::filesystem::path>> RunningProcessInspector::workingDirectories(std::int32_t pid) const
{
    using Answer = ProcessQuery<std::optional<std::filesystem::path>>;
    // The -a joins the two selections with "and". Without it lsof takes either one and would also
    // list the working directories of other processes.
    const auto output = capture_(lsof, {"-a", "-p", decimal(pid), "-d", "cwd", "-Fn"});
    if (!output)
        return Answer::unknown();
    if (output->status != 0)
        return isAlive_(pid) ? Answer::unknown() : Answer::known(std::nullopt);
    const QStringList lines = ProcessText::lines(output->stdout_);
    // The name follows its descriptor line: in "p412", "fcwd", "n/Users/a" the marker is at 1 and
    // the search from 2 finds "/Users/a". A run without the marker or without an absolute name
    // after it is a known absence.
    const qsizetype marker = lines.indexOf(QStringLiteral("fcwd"));
    if (marker < 0)
        return Answer::known(std::nullopt);
    for (qsizetype i = marker + 1; i < lines.size(); ++i)
        if (lines[i].startsWith(QStringLiteral("n/")))
            return Answer::known(pathOf(lines[i].sliced(1)));
    return Answer::known(std::nullopt);
}

ProcessQuery<bool> RunningProcessInspector::pidsUsing(const std::filesystem::path& path) const
{
    using Answer = ProcessQuery<bool>;
    // A relative path could read as an lsof option.
    if (!path.is_absolute())
        return Answer::unknown();
    std::vector<std::string> arguments;
    // A directory needs +D to include everything below it, while a file is named directly. The -t
    // leaves bare process ids, which is what the parsing below expects.
    switch (pathKind_(path)) {
    case OpenFileProbe::PathKind::directory:
        arguments = {"-t", "+D", path.native()};
        break;
    case OpenFileProbe::PathKind::regularFile:
        arguments = {"-t", path.native()};
        break;
    case OpenFileProbe::PathKind::other:
    case OpenFileProbe::PathKind::missing:
        return Answer::unknown();
    }
    const auto output = capture_(lsof, arguments);
    if (!output)
        return Answer::unknown();

    // All or nothing: one line that is not an id makes the whole list empty.
    std::vector<std::int32_t> pids;
    for (const auto& line : ProcessText::lines(output->stdout_)) {
        const QString text = ProcessText::trimmed(line);
        if (text.isEmpty())
            continue;
        const auto pid = ProcessText::parseProcessID(text);
        if (!pid) {
            // Ids already read are dropped too, since output with a foreign line cannot be relied
            // on as an id list. The status check below then gives unknown, not a partial yes.
            pids.clear();
            break;
        }
        pids.push_back(*pid);
    }

    // Success without a single usable id contradicts itself, so it is not taken as "not in use".
    if (output->status == 0)
        return pids.empty() ? Answer::unknown() : Answer::known(true);
    if (output->status == 1) {
        // Ids that were printed prove use even when lsof ends with 1.
        if (!pids.empty())
            return Answer::known(true);
        // lsof also ends with 1 when it fails; only a run that complained about nothing says "none".
        if (ProcessText::isBlank(output->stdout_) && ProcessText::isBlank(output->stderr_))
            return Answer::known(false);
    }
    return Answer::unknown();
}

std::optional<CaptureOutput> captureOutput(const std::string& executable, const std::vector<std::string>& arguments)
{
    ChildProcess::Request request;
    request.executable = executable;
    // The first argv entry is the program's own name by convention, so the caller's arguments
    // start at index 1.
    request.argv.push_back(executable);
    request.argv.insert(request.argv.end(), arguments.begin(), arguments.end());
    request.limit = toolTimeBound;
    const auto outcome = ChildProcess::run(request);
    // A tool ended by a signal has no exit status of its own to judge, and its output may be cut
    // short.
    if (!outcome || outcome->signalled)
        return std::nullopt;
    return CaptureOutput{outcome->status, ProcessShellRunner::decodeOutput(outcome->standardOutput),
                         ProcessShellRunner::decodeOutput(outcome->standardError)};
}

bool processIsAlive(std::int32_t pid)
{
    // Signal 0 delivers nothing and only performs the checks. Of the errors only ESRCH proves that
    // the process is gone; any other counts as alive, which makes the lsof queries answer unknown
    // instead of empty.
    if (::kill(pid, 0) == 0)
        return true;
    return errno != ESRCH;
}

} // namespace sorvaline
