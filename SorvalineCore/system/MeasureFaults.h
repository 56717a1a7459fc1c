#pragma once
// A test seam for measuring and listing (the folder measurer, folder listings, entry probes): makes chosen
// file-system calls fail or answer differently, on the installing thread only, so that failures a
// privileged test run cannot provoke can still be exercised.
#include <sys/stat.h>

#include <filesystem>
#include <functional>

namespace sorvaline {

struct MeasureFaults {
    // Called before a folder is opened for listing; a non-zero errno makes the opening fail with it.
    std::function<int(const std::filesystem::path&)> openDirectory;
    // Called after an entry's status was read; may change the record, or return an errno to fail the read.
    std::function<int(const std::filesystem::path&, struct stat&)> statEntry;

    // The faults installed on this thread, if any.
    static const MeasureFaults* current();

    // Installs faults on the current thread for its lifetime.
    class Scope;
};

class MeasureFaults::Scope {
public:
    explicit Scope(MeasureFaults faults);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    MeasureFaults faults_;
    const MeasureFaults* previous_;
};

} // namespace sorvaline
