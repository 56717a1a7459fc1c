#pragma once
// The main of every application test: before Qt starts, HOME and the XDG folders point into a fresh
// temporary folder and the session bus is out of reach, so no test touches the user's home or session.
// A test that needs a bus starts its own (PrivateBus).
#include <QGuiApplication>
#include <QTest>

namespace sorvaline::test {

// Sets the environment; the folder lives until the process ends.
void isolateProcessEnvironment();

} // namespace sorvaline::test

#define SORVALINE_APP_TEST_MAIN(TestClass)                                                                  \
    int main(int argc, char** argv)                                                                        \
    {                                                                                                      \
        sorvaline::test::isolateProcessEnvironment();                                                      \
        QGuiApplication app(argc, argv);                                                                   \
        TestClass test;                                                                                    \
        return QTest::qExec(&test, argc, argv);                                                            \
    }
