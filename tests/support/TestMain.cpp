#include "TempDir.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdlib>

// Tests must never see the real home folder or settings: point both at a scratch folder, removed whatever
// the tests left in it.
int main(int argc, char** argv)
{
    const sorvaline::test::TempDir scratch;
    const std::string home = scratch.path().native();
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
