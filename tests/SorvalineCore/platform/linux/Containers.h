#pragma once
// Container-like setups made of real processes in real namespaces, as a developer's machine runs them:
// a rootless container (a user namespace of the user with subordinate ids, its root an overlay mounted
// the way container storage mounts it, the project bound in), a rootful one (another user's process in a
// mount namespace of its own, the project bound at /app), a chroot container, sandboxes that come and go,
// and a process of the user in another group. Every process is forked from the caller, dies with it and
// is killed with the object that started it. A setup the kernel or the machine refuses fails with
// "skip: " and the reason.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sorvaline::test {

// Whether this process is root of the machine, not only of a user namespace of its own.
bool machineRoot();

// The processes of one setup; the one that works in the folder comes last.
class Started {
public:
    Started() = default;
    Started(Started&& other) noexcept;
    Started& operator=(Started&& other) noexcept;
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;
    ~Started();

    const std::vector<pid_t>& pids() const { return pids_; }
    pid_t worker() const { return pids_.empty() ? -1 : pids_.back(); }
    bool ready() const { return failure_.empty(); }
    bool skipped() const { return failure_.starts_with("skip: "); }
    const std::string& failure() const { return failure_; }

    // Forks `body`, which reports through `report` ("pid N" for each process a question must see, then
    // "done"; any other text is a failure) and then waits to be killed.
    static Started fork(const std::function<void(int report)>& body);

private:
    void stop();

    pid_t child_ = -1;
    std::vector<pid_t> pids_;
    std::string failure_;
};

// For a forked process of root: becomes `uid` (with the group of the same number) for good, as a process
// started by that user is, readable by it.
bool becomeUser(uid_t uid);

// For the forked processes: sends one report, whole.
void report(int fd, const std::string& text);
// For a forked process: forks one more and reports its id as one a question must see. The new process
// goes on only once that report is sent, so a "done" of its own never comes before it. Gives 0 in the
// new process, its id in this one, and -1 when it could not start.
pid_t forkReported(int fd);
// Makes a namespace of the kinds `flags` names; where this process may not, inside a user namespace of its
// own in which it is its user.
bool ownNamespaces(int flags);
// As ownNamespaces, but a user with subordinate ids (in /etc/subuid and /etc/subgid) gets a user namespace
// that maps them too, written by newuidmap and newgidmap from outside as rootless engines do, so that its
// containers may map ids of their own. Empty when made; else why not, "skip: " where the machine cannot.
std::string ownNamespacesWithSubordinateIds(int flags);

// Ids a container's processes run as, on the machine (for a user, subordinateBase is the first of the
// user's own subordinate ids).
inline constexpr uid_t subordinateBase = 100000;
inline constexpr uid_t containerUser = 1000; // "USER node" inside: subordinateBase + 999 outside
inline constexpr uid_t rootfulUser = 4243;

struct ContainerSetup {
    std::filesystem::path storage; // the engine's storage folder: layers, upper and work folders, mount points
    std::string id;                // the container's folder in the storage, unique per storage
    std::filesystem::path project; // bound into the container at /app
    std::filesystem::path workIn;  // where its process works, relative to the project
    // Rootless: the user whose user namespace it is, and whether its process runs as a subordinate id
    // (root of the machine, or of a namespace that maps the user's subordinate ids, writes their map)
    // rather than as the user.
    uid_t user = 0;
    bool subordinate = true;
};

// Lays out the storage's shared image layers once: two lower layers linked from "l/", as container
// storage keeps them. Folders of the storage are open to every user, as the containers' ids need.
bool prepareStorage(const std::filesystem::path& storage, uid_t owner);

// A user namespace of `user` whose engine process mounts the overlay from the storage's overlay folder with
// layers named relative to it, binds the project in and starts the container's process, which makes a
// mount namespace of its own rooted at the overlay and works in /app/workIn as containerUser.
Started rootlessContainer(const ContainerSetup& setup);
// Needs root: an engine process in a mount namespace of its own mounts the overlay with absolute layers;
// the container's process binds the project at /app, takes the overlay as its root and works in
// /app/workIn as rootfulUser.
Started rootfulContainer(const ContainerSetup& setup);
// A process in a mount namespace of its own with `home` bound at root/home and a tmpfs at root/tmp,
// chrooted to `root` and working in `workIn` (named from inside), as `user`.
Started chrootContainer(const std::filesystem::path& root, const std::filesystem::path& home,
                        const std::filesystem::path& workIn, uid_t user);
// A process that mounts and unmounts a tmpfs at `folder` without pause, in a mount namespace of its own:
// the machine's mounts keep changing, as they do while containers start and stop.
Started mountChurn(const std::filesystem::path& folder);
// A process of the caller's working in `folder`.
Started processIn(const std::filesystem::path& folder);
// Needs root: a process of `user` whose group is `group` (as after newgrp or sg), working in `folder`.
Started otherGroupProcess(const std::filesystem::path& folder, uid_t user, gid_t group);
// A process that keeps starting sandboxes (mount namespaces): one in two binds `sub` at `view` and works
// there. A bound sandbox ends only once the next bound one works, so some process always works in `sub`;
// the namespaces and mount ids of the others are handed out again meanwhile. They run as `user`; with
// `ownProc`, in a process namespace of their own whose /proc shows them alone: read it as
// /proc/<worker()>/root/proc, which also shows `others` idle processes.
Started sandboxes(const std::filesystem::path& sub, const std::filesystem::path& view, int periodMs, uid_t user,
                  bool ownProc, int others = 0);

} // namespace sorvaline::test
