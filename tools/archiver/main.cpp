// sorvaline-zip: makes and extracts the archive store's zip files.
#include "ZipTool.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Returns the exit status for a wrong command line, 2, as against 1 for a job that failed.
int usage()
{
    std::fputs("usage: sorvaline-zip -c -k --sequesterRsrc --keepParent <location> <zip>\n"
               "       sorvaline-zip -x -k <zip> <folder>\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Leaves out the program's name, so args[0] is the first option.
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    bool ok = false;
    // Options are matched by exact count, spelling and order; anything else ends in usage(). None
    // is passed on: create() gets just the two paths.
    if (args.size() == 6 && args[0] == "-c" && args[1] == "-k" && args[2] == "--sequesterRsrc"
        && args[3] == "--keepParent")
        ok = sorvaline::zip::create(args[4], args[5], error);
    else if (args.size() == 4 && args[0] == "-x" && args[1] == "-k")
        ok = sorvaline::zip::extract(args[2], args[3], error);
    else
        return usage();
    if (!ok) {
        std::fprintf(stderr, "sorvaline-zip: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
