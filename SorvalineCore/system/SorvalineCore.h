#pragma once
// The core library itself: its version, in the dotted form VersionNumber reads.
namespace sorvaline {

class SorvalineCore {
public:
    SorvalineCore() = delete;
    static constexpr const char* version = "1.2.0";
};

} // namespace sorvaline
