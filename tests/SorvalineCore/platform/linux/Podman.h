#pragma once
// Real podman containers, rootful or rootless, from a tiny busybox image imported into a storage of their
// own under a scratch folder (no registry, no network): its own --root, --runroot and runtime folders,
// cgroupfs, a file for events, and the process limits the machine grants. Containers run with the first
// installed runtime that starts one on this host (crun, else runc: crun refuses cgroups in hybrid mode).
// Every container, the storage and podman's pause process go with the object. Where podman is missing or
// no installed runtime can start a container, the reason starts "skip: ".
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvaline::test {

class Podman {
public:
    enum class Mode { rootful, rootless };

    // Rootful needs root. Rootless runs as the caller, or, for root, as the first ordinary user of the
    // machine. `scratch` must be a folder that user may reach; it holds the storage.
    Podman(Mode mode, const std::filesystem::path& scratch);
    ~Podman();
    Podman(const Podman&) = delete;
    Podman& operator=(const Podman&) = delete;

    bool ready() const { return failure_.empty(); }
    bool skipped() const { return failure_.starts_with("skip: "); }
    const std::string& failure() const { return failure_; }
    // Who runs podman, and so owns its containers.
    uid_t user() const { return uid_; }
    const std::filesystem::path& storage() const { return root_; }
    // The runtime that runs the containers, and why those before it could not.
    const std::string& runtime() const { return runtime_; }

    struct Container {
        std::string id;
        pid_t process = -1; // the container's first process
        pid_t conmon = -1;  // its monitor, which binds the container's attach socket
    };
    // Runs `command` (busybox's) with each "host:container" bind, working in `workdir` inside, as `user`
    // ("UID[:GID]", the image's when empty); none, with the reason in failure(), when podman refuses.
    std::optional<Container> run(const std::vector<std::string>& binds, const std::string& workdir,
                                 const std::vector<std::string>& command, const std::string& user = {});

    // Runs `command` (busybox's) in a container that is removed once it ends, and waits for that; false,
    // with the reason in failure(), when podman refuses.
    bool runRemoved(const std::vector<std::string>& command);

private:
    // podman's output, or none with failure_ set.
    std::optional<std::string> podman(const std::vector<std::string>& arguments);
    // `run` with the options every container gets, up to the image.
    std::vector<std::string> runArguments(const std::vector<std::string>& binds, const std::string& workdir);
    bool chooseRuntime();

    Mode mode_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    std::filesystem::path base_;
    std::filesystem::path root_;
    std::filesystem::path runRoot_;
    bool ownRunRoot_ = false;
    std::filesystem::path runtimePath_;
    std::string runtime_;
    std::string failure_;
    int names_ = 0;
    std::vector<pid_t> conmons_;
};

} // namespace sorvaline::test
