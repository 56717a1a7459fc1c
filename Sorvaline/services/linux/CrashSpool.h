#pragma once
// Records a crash of this process into a spool file for the next start to send. Installing opens the
// file (mode 0600) and prepares everything the handler needs, so the handler itself only formats
// numbers into a fixed buffer and writes: the signal, the faulting address, the frames, and the
// process's executable mappings. Then it re-raises the signal, so the process still dies of it.
#include <filesystem>
#include <optional>
#include <string>

namespace sorvaline::CrashSpool {

// The spool files of earlier runs sit beside this run's in `folder` (made when missing, mode 0700).
// Catches fatal signals on an alternate stack and std::terminate. Installing twice keeps the first.
// False when the folder or the file cannot be made; nothing is caught then.
bool install(const std::filesystem::path& folder);

// While off, a crash is not recorded (reports were turned off after the handler was installed).
void setRecording(bool on);

// This run's spool file; empty before install.
std::filesystem::path currentSpool();

// Deletes this run's spool file when nothing was written to it; for an orderly exit.
void removeUnusedSpool();

inline constexpr const char* spoolSuffix = ".crash";

} // namespace sorvaline::CrashSpool
