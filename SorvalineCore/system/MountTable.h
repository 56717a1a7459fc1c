#pragma once
// The mounted file systems as the kernel lists them in /proc/self/mountinfo.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvaline {

class MountTable {
public:
    struct Entry {
        int mountID = 0;
        int parentID = 0;
        unsigned major = 0;
        unsigned minor = 0;
        std::filesystem::path root;       // the folder of the file system that is mounted
        std::filesystem::path mountPoint; // octal escapes (\040 for a space) decoded
        std::string fileSystemType;
        std::string source;               // "/dev/vda2", "tmpfs", a share, ...
    std::string superOptions;         // as listed: comma-separated, each still escaped

        bool operator==(const Entry&) const = default;
    };

    MountTable() = default;
    explicit MountTable(std::vector<Entry> entries) : entries_(std::move(entries)) {}

    // Lines that do not have the mountinfo shape are passed over.
    static MountTable parse(std::string_view text);
    // Nothing when the file cannot be read.
    static std::optional<MountTable> read(const std::filesystem::path& file = "/proc/self/mountinfo");

    const std::vector<Entry>& entries() const { return entries_; }

    // The mount whose mount point is the longest component-wise prefix of an absolute, resolved path;
    // of several mounts on one point the last one, which hides the others.
    const Entry* holding(const std::filesystem::path& path) const;

    // Whether two mounts show one file system, whose space they share: one device, or one device node
    // as their source (btrfs subvolumes have device numbers of their own).
    static bool sameFileSystem(const Entry& a, const Entry& b);

    bool operator==(const MountTable&) const = default;

private:
    std::vector<Entry> entries_;
};

// Decodes the kernel's octal escapes (\040, \011, \012, \134) of a mount table field.
std::string decodeMountField(std::string_view field);

// One option of a mount's option list, its name and value decoded.
struct MountOption {
    std::string key;
    std::optional<std::string> value; // none for a flag such as "ro"
    bool operator==(const MountOption&) const = default;
};
// The options of a list as the kernel writes it: separated by commas, each "key" or "key=value", where a
// comma, equals sign, blank or backslash of a key or value is written as an octal escape.
std::vector<MountOption> mountOptions(std::string_view options);

} // namespace sorvaline
