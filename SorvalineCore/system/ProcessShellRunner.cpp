/*
 * Starts at most one child process per call and turns what comes of it into a ShellOutcome. The
 * public run methods differ only in the time limit, folder and environment they pass to
 * runBlocking. That method picks the executable, fills a ChildProcess::Request from the arguments
 * and the runner's fields, blocks in ChildProcess::run and maps its failures to ShellError.
 * Captured bytes become text through decodeOutput, and standard output is handed on undecoded as
 * well. Calls read the runner's public fields without a lock, so set them before several threads
 * share a runner.
 */
#include "system/ProcessShellRunner.h"

#include "files/FilePaths.h"
#include "files/FileStatus.h"
#include "system/ChildProcess.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace sorvaline {

namespace {

struct SearchResult {
    std::string path; // empty when not found
    int error = 0;    // ENOENT or EACCES when not found
};

// The search execvp would make, done here so that a name is only ever a file name: passing it to
// env would let a name like "A=B" or "-i" change what runs.
SearchResult findOnSearchPath(const std::string& name)
{
    const char* pathVariable = std::getenv("PATH");
    // An unset PATH falls back to these two folders; a PATH set to nothing is instead one empty
    // piece, which the loop below takes as the current folder.
    const std::string_view searchPath = pathVariable ? pathVariable : "/bin:/usr/bin";
    int error = ENOENT;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = searchPath.find(':', start);
        const std::string_view folder = searchPath.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        // An empty piece means the current folder, so with PATH ":/usr/bin" the name "tool" is
        // tried as "./tool" and then as "/usr/bin/tool".
        std::string candidate(folder.empty() ? std::string_view(".") : folder);
        candidate.push_back('/');
        candidate.append(name);
        // The regular-file test is needed because a folder of that name could pass the execute
        // check too.
        if (const auto status = statusOf(candidate, FollowLinks::yes); status && S_ISREG(status->stat.st_mode)) {
            if (permitsAccess(candidate, X_OK))
                return {candidate, 0};
            // The search goes on, since a later folder may hold a file that can be run; EACCES is
            // reported only when none does.
            error = EACCES;
        }
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return {{}, error};
}

QString describe(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The sign bit is tested rather than "< 0" so that -0.0 is refused along with negative numbers;
// NaN and infinity fail isfinite.
bool isValidLimit(double seconds)
{
    return !std::signbit(seconds) && std::isfinite(seconds);
}

// Writes one UTF-16 unit, or a surrogate pair from U+10000 up, and returns the position after it:
// U+1F600 becomes D83D DE00. The caller must have room for two units and pass a valid code point.
char16_t* putCodePoint(char16_t* out, char32_t cp)
{
    if (cp < 0x10000) {
        *out++ = static_cast<char16_t>(cp);
    } else {
        *out++ = QChar::highSurrogate(cp);
        *out++ = QChar::lowSurrogate(cp);
    }
    return out;
}

} // namespace

ProcessShellRunner::ProcessShellRunner() = default;

std::expected<ProcessShellRunner, ShellError> ProcessShellRunner::make(std::optional<double> timeoutSeconds)
{
    // NaN is not less than zero, so only the isfinite test stops it. No value at all passes and
    // means no time limit.
    if (timeoutSeconds && (*timeoutSeconds < 0 || !std::isfinite(*timeoutSeconds)))
        return std::unexpected(ShellError::invalidTimeout());
    ProcessShellRunner runner;
    runner.timeout = timeoutSeconds;
    return runner;
}

ProcessShellRunner ProcessShellRunner::standard()
{
    return ProcessShellRunner();
}

ProcessShellRunner ProcessShellRunner::withoutTimeout()
{
    ProcessShellRunner runner;
    runner.timeout = std::nullopt;
    return runner;
}

ProcessShellRunner::SignalSender ProcessShellRunner::defaultSignalSender()
{
    // The result of kill is dropped, so a signal to a process that has already gone goes
    // unreported.
    return [](std::int32_t pid, std::int32_t signal) { ::kill(pid, signal); };
}

ShellOutcome ProcessShellRunner::run(const QString& program, const QStringList& arguments,
                                     const std::optional<std::filesystem::path>& workingDirectory) const
{
    return runBlocking(program, arguments, workingDirectory, timeout);
}

ShellOutcome ProcessShellRunner::runWithLimit(const QString& program, const QStringList& arguments,
                                              const std::optional<std::filesystem::path>& workingDirectory,
                                              std::chrono::duration<double> limit) const
{
    if (!isValidLimit(limit.count()))
        return std::unexpected(ShellError::invalidTimeout());
    return runBlocking(program, arguments, workingDirectory, limit.count());
}

ShellOutcome ProcessShellRunner::runWithEnvironment(const QString& program, const QStringList& arguments,
                                                    const EnvironmentChange& change) const
{
    return runBlocking(program, arguments, std::nullopt, timeout, change);
}

ShellOutcome ProcessShellRunner::runWithEnvironmentIn(const QString& program, const QStringList& arguments,
                                                      const EnvironmentChange& change,
                                                      const std::filesystem::path& workingDirectory) const
{
    return runBlocking(program, arguments, workingDirectory, timeout, change);
}

ShellOutcome ProcessShellRunner::runBlocking(const QString& program, const QStringList& arguments,
                                             const std::optional<std::filesystem::path>& workingDirectory,
                                             std::optional<double> limit, const EnvironmentChange& change) const
{
    const std::string programBytes = program.toStdString();
    ChildProcess::Request request;
    request.argv.push_back(programBytes);
    for (const auto& argument : arguments)
        request.argv.push_back(argument.toStdString());

    // A slash anywhere makes the program a path that is used as given; only a bare name is
    // searched for.
    if (program.contains(u'/')) {
        request.executable = programBytes;
    } else {
        // A file found without execute permission gives status 126 and no file at all gives 127,
        // with the reason as standard error. No child is started in either case.
        const auto found = findOnSearchPath(programBytes);
        // A name that is not found answers as env would: a result with its status, not an error.
        if (found.path.empty())
            return ShellResult{found.error == EACCES ? 126 : 127, {},
                               program + QStringLiteral(": ") + describe(found.error) + u'\n'};
        request.executable = found.path;
    }

    request.workingDirectory = workingDirectory;
    // The environment is filled in only for a real change, worked out from this process's own
    // environment at the time of the call.
    if (!change.isEmpty())
        request.environment = change.applied(environ);
    if (limit)
        request.limit = ChildProcess::Seconds(*limit);
    request.killGrace = ChildProcess::Seconds(killGrace);
    request.sendSignal = sendSignal;
    request.outputGraceAfterExit = ChildProcess::Seconds(outputGraceAfterExit);
    request.outputLimit = outputLimit;

    auto outcome = ChildProcess::run(request);
    if (!outcome) {
        switch (outcome.error().kind) {
        case ChildProcess::Failure::Kind::launchFailed:
            return std::unexpected(ShellError::launchFailed(program + QStringLiteral(": ") + describe(outcome.error().error.error)));
        case ChildProcess::Failure::Kind::outputTooLarge:
            return std::unexpected(ShellError::outputTooLarge(program));
        case ChildProcess::Failure::Kind::timedOut:
            break;
        }
        // A timeout leaves the switch and ends here, so each failure kind returns an error.
        return std::unexpected(ShellError::timedOut(program));
    }
    // A child that ran and ended with a non-zero status is still a result; callers must look at
    // the status themselves.
    return ShellResult{outcome->status, decodeOutput(outcome->standardOutput), decodeOutput(outcome->standardError),
                       outcome->standardOutput};
}

QString ProcessShellRunner::decodeOutput(const QByteArray& bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    // Never more UTF-16 units than bytes: a four-byte sequence gives two units, a replaced one at most one per byte.
    QString decoded(n, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(decoded.data());
    char16_t* const begin = out;
    qsizetype i = 0;
    while (i < n) {
        const unsigned char lead = s[i];
        if (lead < 0x80) {
            *out++ = lead;
            ++i;
            continue;
        }
        int length = 0;
        // The second byte's range is narrowed for four leads: E0 and F0 would otherwise admit
        // overlong forms, ED surrogates, and F4 values above U+10FFFF. Leads C0, C1, F5 and up,
        // and stray continuation bytes, fall to the last branch and are replaced singly.
        unsigned char low = 0x80, high = 0xBF; // range of the second byte
        char32_t cp = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            *out++ = QChar::ReplacementCharacter;
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        bool complete = true;
        for (int k = 1; k < length; ++k, ++j) {
            const unsigned char lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
            if (j >= n || s[j] < lo || s[j] > hi) {
                complete = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC, the
            // euro sign.
            cp = (cp << 6) | (s[j] & 0x3F);
        }
        // An incomplete sequence is one maximal ill-formed subpart: the bytes read so far.
        out = complete ? putCodePoint(out, cp) : (*out = QChar::ReplacementCharacter, out + 1);
        // The byte that broke a sequence is not consumed and is read again as a lead: E2 82 41
        // gives one U+FFFD and then "A".
        i = j;
    }
    // The string was allocated with one unit per byte and left uninitialised, so the unwritten
    // tail must be cut off.
    decoded.truncate(out - begin);
    return decoded;
}

} // namespace sorvaline
