#pragma once
// Counts the status reads (statx calls) this process makes while one of these lives, by the last part
// of the name each was asked with; a folder asked about through its own descriptor is not counted.
// One at a time.
#include <filesystem>
#include <map>
#include <string>

namespace sorvaline::test {

class StatusReads {
public:
    StatusReads();
    ~StatusReads();
    StatusReads(const StatusReads&) = delete;
    StatusReads& operator=(const StatusReads&) = delete;

    int of(const std::string& name) const;
    // Whether the file toolkit's status reads pass here (its portable form reads them otherwise), tried
    // on an entry that exists. Not while another counts.
    static bool countable(const std::filesystem::path& existing);
};

} // namespace sorvaline::test
