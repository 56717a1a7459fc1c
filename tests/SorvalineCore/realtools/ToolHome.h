#pragma once
// A fresh user's home in a temporary folder, in which the real tools this machine has write their data
// for real: every tool runs with only this home's environment (no setting of the machine's user, no
// network), under a time limit of its own.
#include "TempDir.h"

#include "system/PlatformLayout.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace sorvaline::test {

class ToolHome {
public:
    // Where the base folders lie: unset (each tool's default in the home), or set to folders of the
    // temporary folder outside the home, as a user may set them.
    enum class BaseFolders { unset, moved };

    // With `homeThroughLink`, the home's path leads through a link to where it really lies, as a home in
    // /home does where /home is a link to another disk.
    explicit ToolHome(BaseFolders baseFolders, bool homeThroughLink = false);

    const std::filesystem::path& home() const { return home_; }
    // Where the home really lies: its path without the link, if it leads through one.
    std::filesystem::path realHome() const;
    // A folder outside the home for what the test makes to feed the tools (packages, pages).
    std::filesystem::path scratch() const { return root_ / "scratch"; }
    // A folder outside the home that a tool's own setting may name.
    std::filesystem::path elsewhere(const std::string& name) const { return root_ / "elsewhere" / name; }

    // Sets a variable for every later run (a tool's own setting).
    void set(const std::string& name, const std::filesystem::path& value);

    // The base folders as the tools see them (a base folder set with `set` included).
    std::filesystem::path cacheHome() const;
    std::filesystem::path dataHome() const;
    std::filesystem::path configHome() const;
    std::filesystem::path stateHome() const;

    // The program found on this home's search path; empty when none is.
    std::filesystem::path find(const std::string& program) const;

    // Runs `program` (a name on this home's search path, or absolute) in `folder` with this home's
    // environment, for at most `limit`, as a user: as nobody, owning the temporary folder, where the test
    // runs as root. Empty when it succeeded; "skip: " and why when the program is not
    // on this machine; else what went wrong, with what it printed.
    std::string run(const std::string& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& folder, std::chrono::seconds limit = std::chrono::seconds(180)) const;

    // Gives the temporary folder back to the test's own user after the tools ran as nobody, so that a
    // scan by this process reads a home of its own user, as the program reads its user's.
    void handBack() const;

    // The Linux layout over this home, with the base folders and tool settings this home's environment
    // gives, read the way the program reads them.
    PlatformLayout layout() const;

    // Writes a file, making its folders.
    static void write(const std::filesystem::path& file, const std::string& content);

private:
    static constexpr unsigned nobody = 65534;

    // The variable's folder where it is set, else `unset` below the home.
    std::filesystem::path baseFolder(const std::string& variable, const std::filesystem::path& unset) const;

    TempDir root_;
    std::filesystem::path home_;
    BaseFolders baseFolders_;
    std::map<std::string, std::string> settings_;
};

} // namespace sorvaline::test
