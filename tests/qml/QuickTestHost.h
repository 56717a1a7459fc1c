#pragma once
// What every Quick Test executable does around its own fixtures: the design system on the engine,
// the screenshot folder, and a run in a scratch home on the software renderer.
#include "DesignSystem.h"
#include "Hermetic.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include <cstdlib>

inline void prepareTestEngine(QQmlEngine& engine, const QString& screenshotDir)
{
    sorvaline::installDesignSystem(engine);
    QDir().mkpath(screenshotDir);
    engine.rootContext()->setContextProperty(QStringLiteral("screenshotDir"), screenshotDir);
}

// The setup object is made after the environment is set, so its fixtures see the scratch home.
template <typename Setup>
int runHermeticQuickTests(int argc, char** argv, const char* name, const char* sourceDir)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 2;
    useScratchHome(scratch);
    setenv("QT_QUICK_BACKEND", "software", 1);
    Setup setup;
    return quick_test_main_with_setup(argc, argv, name, sourceDir, &setup);
}
