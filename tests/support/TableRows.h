#pragma once
// The rows of a table test that could run here. A row that cannot (its setup said "skip: " and why) is
// reported in words of its own: ctest calls a test skipped, whatever failed in it, once gtest's skip marker
// is in its output, so no test prints that marker itself. Only a test none of whose rows ran is skipped:
// `if (rows.noneRan()) GTEST_SKIP() << rows.why();`.
#include <iostream>
#include <string>

namespace sorvaline::test {

class TableRows {
public:
    // True, after saying so, when `failure` tells that the row `what` could not run here; else the row
    // counts as run.
    bool notRunHere(const std::string& what, const std::string& failure)
    {
        if (!failure.starts_with("skip: ")) {
            ++ran_;
            return false;
        }
        std::cout << "row not run here: " << what << ": " << failure.substr(6) << std::endl;
        why_ += (why_.empty() ? "" : "; ") + what + ": " + failure.substr(6);
        return true;
    }
    bool noneRan() const { return ran_ == 0; }
    const std::string& why() const { return why_; }

private:
    int ran_ = 0;
    std::string why_;
};

} // namespace sorvaline::test
