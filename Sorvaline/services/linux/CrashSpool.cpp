/*
 * Keeps one spool file open from install onwards, so a crash only has to append text to a
 * descriptor that is already there. A fatal signal or std::terminate leads to record, which the
 * first crash claims through an atomic flag, and the process then ends. Descriptor, buffers and
 * flags are shared by the whole process, and nothing is recorded until install has succeeded. An
 * orderly exit can remove the file while it is still empty.
 */
#include "services/linux/CrashSpool.h"

#include "files/FileStatus.h"
#include "files/HeldFolder.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <ctime>

namespace sorvaline::CrashSpool {

namespace {

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
constexpr int maxFrames = 128;

int spoolFd = -1;
std::string spoolPath;
// Set by the first crash and not cleared again, so a process writes at most one record and the
// static buffers have a single user.
std::atomic<bool> handling{false};
void* frames[maxFrames];
char line[128];
char mapsBuffer[8192];
std::atomic<bool> recording{true};

// Async-signal-safe: fixed buffers, write(2) only.
void writeAll(const char* data, std::size_t size)
{
    // A short write moves on by the bytes taken, and an interrupted one is retried. Other failures
    // drop the rest silently, since the handler has nobody to report to.
    while (size > 0) {
        const ssize_t n = ::write(spoolFd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= std::size_t(n);
    }
}

void writeText(const char* text) { writeAll(text, std::strlen(text)); }

void writeLine(const char* label, std::uintptr_t value, bool hex)
{
    std::size_t at = 0;
    // The label is cut at 64 characters, so with the space, "0x", at most 32 digits and the
    // newline a line needs no more than 100 of the 128 bytes.
    for (const char* p = label; *p && at < 64; ++p)
        line[at++] = *p;
    line[at++] = ' ';
    char digits[32];
    int count = 0;
    const unsigned base = hex ? 16 : 10;
    // Digits come out lowest first and are copied backwards below: 0x1f4 is collected as 4, f, 1
    // and written as "0x1f4". The do loop makes zero print one digit.
    do {
        digits[count++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value && count < 32);
    if (hex) {
        line[at++] = '0';
        line[at++] = 'x';
    }
    while (count > 0)
        line[at++] = digits[--count];
    line[at++] = '\n';
    writeAll(line, at);
}

void record(int signal, const void* address, bool fromTerminate)
{
    // The exchange comes last, so a call turned away because recording is off does not use up the
    // single record.
    if (spoolFd < 0 || !recording.load() || handling.exchange(true))
        return;
    writeText("sorvaline-crash 1\n");
    writeLine("signal", std::uintptr_t(signal), false);
    if (fromTerminate)
        writeText("terminate\n");
    writeLine("address", reinterpret_cast<std::uintptr_t>(address), true);
    writeLine("time", std::uintptr_t(::time(nullptr)), false);
    const int count = ::backtrace(frames, maxFrames);
    for (int i = 0; i < count; ++i)
        writeLine("frame", reinterpret_cast<std::uintptr_t>(frames[i]), true);
    writeText("maps\n");
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        ssize_t n;
        while ((n = ::read(maps, mapsBuffer, sizeof mapsBuffer)) > 0)
            writeAll(mapsBuffer, std::size_t(n));
        ::close(maps);
    }
    // Written last, so a record that was cut short lacks this line.
    writeText("end\n");
    ::fsync(spoolFd);
}

void onSignal(int signal, siginfo_t* info, void*)
{
    // The signal is blocked while its handler runs, so the raise below stays pending and takes
    // effect when the handler returns.
    record(signal, info ? info->si_addr : nullptr, false);
    // The handler was reset to the default on entry: the signal now ends the process as it would have.
    ::raise(signal);
}

void onTerminate()
{
    // No signal has arrived yet, so SIGABRT is stated along with a "terminate" line, and the null
    // address is written as "0x0".
    record(SIGABRT, nullptr, true);
    ::signal(SIGABRT, SIG_DFL);
    std::abort();
}

} // namespace

bool install(const std::filesystem::path& folder)
{
    if (spoolFd >= 0)
        return true;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || ::chmod(folder.c_str(), 0700) != 0)
        return false;
    const std::filesystem::path file =
        folder / (std::to_string(::time(nullptr)) + "-" + std::to_string(::getpid()) + spoolSuffix);
    // O_EXCL refuses a name that already exists, such as "1700000000-4242.crash", instead of
    // writing into another run's file.
    auto opened = openFileAt(AT_FDCWD, file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (!opened)
        return false;
    spoolFd = opened->release();
    spoolPath = file;
    // backtrace loads its unwinder on first use, which may allocate: do that now, not in the handler.
    ::backtrace(frames, maxFrames);

    static constexpr std::size_t stackSize = 64 * 1024;
    static void* altStack = std::malloc(stackSize);
    stack_t stack{};
    stack.ss_sp = altStack;
    stack.ss_size = stackSize;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = onSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    // Handlers go in after the file, the unwinder and the stack are ready, because a signal may
    // arrive right after this.
    for (int signal : fatalSignals)
        ::sigaction(signal, &action, nullptr);
    std::set_terminate(onTerminate);
    return true;
}

void setRecording(bool on)
{
    recording.store(on);
}

std::filesystem::path currentSpool()
{
    return spoolPath;
}

void removeUnusedSpool()
{
    if (spoolFd < 0)
        return;
    // Any size but zero means a record was begun, so the file stays for the next start.
    const auto own = statusAt(spoolFd, "");
    if (!own || own->stat.st_size != 0)
        return;
    // Only the spool itself goes, not whatever may have been put at its path since.
    const std::filesystem::path path(spoolPath);
    if (const auto folder = HeldFolder::open(path.parent_path()))
        (void)folder->removeChildFile(path.filename().native(), own->stat);
}

} // namespace sorvaline::CrashSpool
