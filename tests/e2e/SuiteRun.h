#pragma once
// How an end-to-end suite starts: only over the throw-away home run-e2e.sh makes, inside the real program,
// ending through the program's own quit command.
#include "WindowDriver.h"

#include "program/RunProgram.h"

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

namespace e2e {

// The temporary home and runtime folder, or false (with a word on standard error) outside run-e2e.sh.
inline bool scratchHome(QByteArray& home, QByteArray& runtime)
{
    home = qgetenv("HOME");
    runtime = qgetenv("XDG_RUNTIME_DIR");
    if (home.isEmpty() || runtime.isEmpty() || !QFile::exists(QString::fromLocal8Bit(home + "/../e2e-scratch"))) {
        std::fprintf(stderr, "e2e: run through run-e2e.sh, which makes a temporary home\n");
        return false;
    }
    return true;
}

// Shown texts on one line, for a failure's message.
inline QString listed(const QStringList& texts)
{
    return QLatin1Char('"') + texts.join(QStringLiteral("\", \"")) + QLatin1Char('"');
}

// Answers the onboarding page by page by each page's button, as a person does, until the working window
// shows; empty then, else what stood in the way.
inline QString passOnboarding(WindowDriver& window, int limitMs)
{
    const auto pageButton = [&] {
        QQuickItem* button = window.shownText(QStringLiteral("Don\u2019t Send"));
        return button ? button : window.shownText(QStringLiteral("Continue"));
    };
    const auto working = [&] { return window.shownNamed(QStringLiteral("sidebar")) != nullptr; };
    for (int page = 0; page < 12; ++page) {
        if (!QTest::qWaitFor([&] { return working() || pageButton(); }, limitMs))
            return QStringLiteral("neither a page's button nor the working window among ") + listed(window.shownTexts());
        // A page still moving in may show its predecessor's button too.
        window.settledGrab();
        if (working())
            return {};
        QQuickItem* button = pageButton();
        if (!button)
            continue;
        const QString label = button->property("text").toString();
        const QStringList before = window.shownTexts();
        window.click(button);
        if (!QTest::qWaitFor([&] { return working() || window.shownTexts() != before; }, limitMs))
            return QStringLiteral("a click on ") + label + QStringLiteral(" leaves the page as it was");
    }
    return working() ? QString() : QStringLiteral("the onboarding does not lead to the working window");
}

// Opens a section by a click on its sidebar row's title; whether the row comes to show selected within
// `limitMs`.
inline bool openSection(WindowDriver& window, const QString& section, const QString& title, int limitMs)
{
    const auto row = [&]() -> QQuickItem* {
        QQuickItem* sidebar = window.shownNamed(QStringLiteral("sidebar"));
        return sidebar ? window.shownNamed(QStringLiteral("row.") + section, sidebar) : nullptr;
    };
    // A page that is still changing (a restore, a scan ending) may not take the click yet.
    window.settledGrab();
    QQuickItem* label = row() ? window.shownText(title, row()) : nullptr;
    if (!label)
        return false;
    window.click(label);
    return QTest::qWaitFor(
        [&] {
            QQuickItem* selected = row();
            QQuickItem* highlight = selected ? selected->findChild<QQuickItem*>(QStringLiteral("selection")) : nullptr;
            return highlight && highlight->property("color").value<QColor>().alpha() > 0;
        },
        limitMs);
}

// The scratch home with a developer home of type `Home` written into it, handed to `run` with the runtime
// folder; status 2 where either cannot be made.
template <typename Home, typename Run>
int inWrittenHome(Run&& run)
{
    QByteArray home;
    QByteArray runtime;
    if (!scratchHome(home, runtime))
        return 2;
    Home developerHome{std::filesystem::path(home.toStdString())};
    QString error;
    if (!developerHome.write(error)) {
        std::fprintf(stderr, "e2e: %s\n", qPrintable(error));
        return 2;
    }
    return run(developerHome, runtime);
}

// Runs the program, and in it the suite `makeSuite` builds over the window's driver; the suite's
// failure, or the program's, is the status.
inline int runSuite(int argc, char** argv, const std::function<std::unique_ptr<QObject>(WindowDriver&)>& makeSuite)
{
    int suiteStatus = 1;
    std::unique_ptr<WindowDriver> driver;
    std::unique_ptr<QObject> suite;
    char* programArguments[] = {argv[0], nullptr};
    const int programStatus = sorvaline::runProgram(1, programArguments, [&](QQuickWindow& window) {
        driver = std::make_unique<WindowDriver>(&window, QDir(QStringLiteral(SORVALINE_E2E_PICTURES_DIR)));
        suite = makeSuite(*driver);
        QTimer::singleShot(0, [&] {
            suiteStatus = QTest::qExec(suite.get(), argc, argv);
            // The program ends through its own quit command; a hang there is a failure too.
            driver->key(Qt::Key_Q, Qt::ControlModifier);
            QTimer::singleShot(30000, [&] {
                std::fprintf(stderr, "e2e: Ctrl+Q did not end the program\n");
                suiteStatus = 1;
                QCoreApplication::exit(1);
            });
        });
    });
    if (programStatus != 0)
        std::fprintf(stderr, "e2e: the program ended with status %d\n", programStatus);
    return suiteStatus != 0 ? suiteStatus : programStatus;
}

} // namespace e2e
