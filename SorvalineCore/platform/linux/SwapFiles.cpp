#include "platform/linux/SwapFiles.h"

#include "platform/linux/ProcFiles.h"
#include "system/MountTable.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>

namespace sorvaline::inuse {

using namespace proc;

std::optional<std::vector<std::string>> swapFileNames(std::string_view swaps)
{
    constexpr std::string_view head = "Filename\t";
    if (!swaps.starts_with(head) || !swaps.ends_with('\n'))
        return std::nullopt;
    std::vector<std::string> names;
    std::size_t at = swaps.find('\n') + 1;
    while (at < swaps.size()) {
        const std::size_t end = swaps.find('\n', at);
        const std::string_view line = swaps.substr(at, end - at);
        at = end + 1;
        // The name, escaped, so that it holds no blank; blanks up to its type.
        const std::size_t blank = line.find(' ');
        const std::size_t type = line.find_first_not_of(' ', blank);
        if (blank == 0 || type == std::string_view::npos)
            return std::nullopt;
        const std::string_view rest = line.substr(type);
        if (rest.starts_with("partition\t"))
            continue;
        if (!rest.starts_with("file\t"))
            return std::nullopt;
        names.push_back(decodeMountField(line.substr(0, blank)));
    }
    return names;
}

namespace {

// The name leads to the file in our namespace, unless a folder on its way was renamed meanwhile or it lies
// in another namespace (named from there): it is placed where it leads, or by our table where it leads to
// nothing we may open, and only where the kernel names it so again after the look.
Verdict judgeFile(const MountSpaces& spaces, const UseRegions& regions, const std::string& name,
                  const std::filesystem::path& swaps)
{
    const Space* ours = spaces.own();
    if (!ours || !name.starts_with('/'))
        return Verdict::failed;
    errno = 0;
    const FileDescriptor file = ours->open(name, O_PATH | O_NOFOLLOW, RESOLVE_NO_MAGICLINKS | RESOLVE_NO_SYMLINKS);
    const int opening = errno;
    // The kernel removes no swap file: a name that leads nowhere is not ours, or no longer.
    const auto place = file ? spaces.placeDescriptor(file.get())
        : opening != ENOENT ? placeByTable(*ours, name)
                            : std::nullopt;
    if (!place)
        return Verdict::failed;
    const Verdict verdict = regions.judge(*place);
    if (verdict == Verdict::holds)
        return verdict;
    const Text again = readFile(swaps);
    const auto names = again.state == Read::ok ? swapFileNames(again.bytes) : std::nullopt;
    return names && std::ranges::find(*names, name) != names->end() ? verdict : Verdict::failed;
}

} // namespace

Verdict swapFilesVerdict(const MountSpaces& spaces, const UseRegions& regions, const std::filesystem::path& swaps)
{
    const Text text = readFile(swaps);
    // A kernel built without swap has no such file.
    if (text.state == Read::gone)
        return Verdict::clear;
    const auto names = text.state == Read::ok ? swapFileNames(text.bytes) : std::nullopt;
    if (!names)
        return Verdict::failed;
    Verdict worst = Verdict::clear;
    for (const auto& name : *names) {
        const Verdict verdict = judgeFile(spaces, regions, name, swaps);
        if (verdict == Verdict::holds)
            return verdict;
        take(worst, verdict);
    }
    return worst;
}

} // namespace sorvaline::inuse
