#pragma once
// Whether the files registered with an io_uring hold the asked file or folder.
#include "platform/linux/MountSpaces.h"
#include "platform/linux/Question.h"
#include "platform/linux/RingFiles.h"
#include "platform/linux/Verdict.h"

#include <functional>

namespace sorvaline::inuse {

class RingVerdict {
public:
    // `placedAt` judges a file the ring holds, opened in the holder's namespace.
    using Placer = std::function<Verdict(const FileDescriptor&)>;
    RingVerdict(const Question& question, Placer placedAt) : q_(question), placedAt_(std::move(placedAt)) {}

    // How a kernel writes the table.
    struct Kernel {
        bool lastNames;      // each slot by the last component of its name alone (before 6.14)
        bool wholeOrNothing; // a busy ring left out whole, never its table alone (since 6.16)
    };
    static Kernel running();

    // The ring whose fdinfo this is, held by a process of `space` (none when unknown).
    Verdict read(const std::filesystem::path& fdinfo, const Space* space) const;
    Verdict judge(const RingSlots& slots, const Space* space, Kernel kernel) const;

private:
    Verdict path(const std::string& name, const Space* space) const;
    Verdict lastName(const std::string& name, const Space* space) const;

    Question q_;
    Placer placedAt_;
};

} // namespace sorvaline::inuse
