#pragma once
// The main of every application test: before Qt starts, HOME and the XDG folders point into a fresh
// temporary folder and the session bus is out of reach, so no test touches the user's home or session.
// A test that needs a bus starts its own (PrivateBus).
#include <QGuiApplication>
#include <QTest>

namespace sorvaline::test {

// Sets the environment; the folder lives until the process ends.
void isolateProcessEnvironment();

// Ends the run at once, as a failure of the test under way, when Qt cannot start a thread: work handed
// to it never runs, and whatever waits for that work (a pool's waitForDone) would wait without end.
// Call it from initTestCase: Qt Test puts its own message handler in place when the run starts.
void failWhenAThreadCannotStart();

} // namespace sorvaline::test

#define SORVALINE_APP_TEST_MAIN(TestClass)                                                                  \
    int main(int argc, char** argv)                                                                        \
    {                                                                                                      \
        sorvaline::test::isolateProcessEnvironment();                                                      \
        QGuiApplication app(argc, argv);                                                                   \
        TestClass test;                                                                                    \
        return QTest::qExec(&test, argc, argv);                                                            \
    }
