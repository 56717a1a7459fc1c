/*
 * Builds and tears down a test's scratch folder. TempDir takes a fresh folder from Qt but turns
 * off Qt's own removal, so that its destructor can go through removeScratch, which first walks the
 * tree with OpenUp to restore the owner's rights and then removes it. The remaining helpers lay
 * out fixtures below the root and read files back.
 */
#include "TempDir.h"

#include "files/TreeRemoval.h"
#include "files/TreeWalker.h"

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

namespace sorvaline::test {

namespace {

// Gives the owner every right on each folder below the root before the walk enters it; the tree goes next.
class OpenUp final : public WalkVisitor {
public:
    WalkAction visit(const WalkEntry& entry) override
    {
        if (!entry.status.isDirectory())
            return WalkAction::skip;
        const std::string name(entry.name);
        (void)::fchmodat(entry.folder, name.c_str(), S_IRWXU, 0);
        // Entering comes after the chmod, since a folder without read and search rights could not
        // be listed.
        return WalkAction::enter;
    }
    // Failures here are passed over: what could not be opened up shows in the result of
    // removeTree.
    void fail(std::string_view, const SystemCallError&) override {}
};

} // namespace

TempDir::TempDir()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    dir_.setAutoRemove(false);
    root_ = std::filesystem::path(dir_.path().toStdString());
}

TempDir::~TempDir()
{
    // A destructor must not throw, so a failed removal is only reported.
    if (const auto failure = removeScratch(root_); !failure.empty())
        std::cerr << "the scratch folder " << root_.native() << " stays: " << failure << '\n';
}

std::string removeScratch(const std::filesystem::path& tree)
{
    struct stat top {};
    // lstat, so that a link given as the tree is seen as a link and the chmod below does not reach
    // its target.
    if (::lstat(tree.c_str(), &top) != 0)
        return {};
    // The visitor handles only what lies below, so the top is opened up here: mode 0050 becomes
    // 0750.
    if (S_ISDIR(top.st_mode)) {
        ::chmod(tree.c_str(), (top.st_mode & 07777) | S_IRWXU);
        OpenUp openUp;
        WalkOptions options;
        options.foldersOnly = true;
        walkTree(tree, FollowLinks::no, openUp, options);
    }
    const auto removed = removeTree(tree);
    return removed ? std::string() : removed.error().describe();
}

std::filesystem::path TempDir::writeFile(const std::filesystem::path& rel, const std::string& content) const
{
    const auto full = root_ / rel;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + full.string());
    return full;
}

std::filesystem::path TempDir::makeDir(const std::filesystem::path& rel) const
{
    const auto full = root_ / rel;
    std::filesystem::create_directories(full);
    return full;
}

std::string fileContents(const std::filesystem::path& path)
{
    // A /proc file of a process that ends while it is read fails mid-read: what was read stands.
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, std::size_t(got));
    }
    ::close(fd);
    return text;
}

} // namespace sorvaline::test
